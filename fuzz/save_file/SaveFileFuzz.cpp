#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/io/Nrbf.h"

// Any input either is rejected with SaveFormatError or decodes to a map whose encoding
// decodes to the same map; anything else (a crash, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  platform::io::SaveMap map;
  try {
    map = platform::io::DecodeSaveMap(bytes);
  } catch (const platform::io::SaveFormatError&) {
    return 0;
  }
  const auto encoded = platform::io::EncodeSaveMap(map);
  if (platform::io::DecodeSaveMap(encoded) != map) std::abort();
  return 0;
}
