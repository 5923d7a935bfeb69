#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/services/AmplitudeQueueFile.h"

// Any file either is refused with AmplitudeQueueFile::Error or reads as events (some events
// perhaps left out) that write back to a file reading as the same events with none left out;
// anything else (a crash, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  std::vector<std::string> events;
  try {
    events = platform::AmplitudeQueueFile::Decode(bytes).events;
  } catch (const platform::AmplitudeQueueFile::Error&) {
    return 0;
  }
  const std::string again = platform::AmplitudeQueueFile::Encode(events);
  const std::span<const std::byte> againBytes(reinterpret_cast<const std::byte*>(again.data()),
                                              again.size());
  const auto reread = platform::AmplitudeQueueFile::Decode(againBytes);
  if (reread.events != events || !reread.skipped.empty()) std::abort();
  return 0;
}
