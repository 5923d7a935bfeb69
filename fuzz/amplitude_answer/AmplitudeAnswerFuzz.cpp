#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/services/AmplitudeAnswer.h"

// The first two bytes pick the status and the batch size, the rest is the body, and also read as
// a Retry-After header. Any answer must be read without a crash or an exception, dropped indexes
// must be ascending, unique and inside the batch, and a Retry-After wait is never negative.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr long kStatuses[] = {0, 200, 400, 408, 413, 429, 500, 503, 401, 302};
  const long status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
  const std::size_t batch = data[1];
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  const platform::AmplitudeAnswer answer = platform::ParseAmplitudeAnswer(status, body, batch);
  for (std::size_t i = 0; i < answer.droppedIndexes.size(); ++i) {
    if (answer.droppedIndexes[i] >= batch) std::abort();
    if (i > 0 && answer.droppedIndexes[i] <= answer.droppedIndexes[i - 1]) std::abort();
  }
  if ((answer.action == platform::AmplitudeAction::DropEvents) == answer.droppedIndexes.empty())
    std::abort();
  if (const auto wait = platform::ParseRetryAfter(body, 1'700'000'000'000); wait && *wait < 0)
    std::abort();
  return 0;
}
