#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::io {

// Little-endian writer that appends to a growing byte buffer.
class ByteWriter {
 public:
  void WriteU8(std::uint8_t value) { bytes_.push_back(static_cast<std::byte>(value)); }
  void WriteI32(std::int32_t value);
  // The byte length as a 7-bit encoded prefix, then the bytes.
  void WriteLengthPrefixedString(std::string_view text);

  std::vector<std::byte> Take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

}  // namespace platform::io
