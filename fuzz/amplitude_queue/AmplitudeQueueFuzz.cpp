#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/services/AmplitudeQueueFile.h"

// Any file either is refused with AmplitudeQueueFile::Error or reads as events that write back
// to a file reading as the same events; anything else (a crash, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  std::vector<std::string> events;
  try {
    events = platform::AmplitudeQueueFile::Decode(bytes);
  } catch (const platform::AmplitudeQueueFile::Error&) {
    return 0;
  }
  const std::string again = platform::AmplitudeQueueFile::Encode(events);
  const std::span<const std::byte> againBytes(reinterpret_cast<const std::byte*>(again.data()),
                                              again.size());
  if (platform::AmplitudeQueueFile::Decode(againBytes) != events) std::abort();
  return 0;
}
