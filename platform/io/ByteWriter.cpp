/*
 * Appends values low byte first in the layout ByteReader decodes, with every byte going through
 * WriteU8.
 */
#include "platform/io/ByteWriter.h"

#include <limits>
#include <stdexcept>

namespace platform::io {

void ByteWriter::WriteI32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    WriteU8(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
}

void ByteWriter::WriteLengthPrefixedString(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("string too long for a 7-bit encoded length");
  }
  auto length = static_cast<std::uint32_t>(text.size());
  while (length >= 0x80) {
    // The cast keeps the low seven bits plus the continuation flag: 300 becomes 0xAC, then 0x02.
    // An empty string skips the loop and writes one zero byte.
    WriteU8(static_cast<std::uint8_t>(length | 0x80));
    length >>= 7;
  }
  WriteU8(static_cast<std::uint8_t>(length));
  for (char c : text) {
    WriteU8(static_cast<std::uint8_t>(c));
  }
}

}  // namespace platform::io
