/*
 * Decodes integers and strings by moving one shared offset forward through the span. Each read
 * checks the remaining bytes before consuming them, and a shortfall or bad length leaves through
 * Fail as an exception.
 */
#include "platform/io/ByteReader.h"

#include "platform/io/IoError.h"

namespace platform::io {

std::uint8_t ByteReader::ReadU8(const char* what) {
  Require(1, what);
  return static_cast<std::uint8_t>(bytes_[offset_++]);
}

std::int32_t ByteReader::ReadI32(const char* what) {
  Require(4, what);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(bytes_[offset_ + i]) << (8 * i);
  }
  offset_ += 4;
  return static_cast<std::int32_t>(value);
}

std::string ByteReader::ReadLengthPrefixedString(const char* what) {
  const std::size_t start = offset_;
  std::uint32_t length = 0;
  for (int i = 0;; ++i) {
    const std::uint8_t part = ReadU8(what);
    // The fifth byte supplies bits 28 to 30, so a value above 0x07 would exceed 2^31-1 or continue
    // the prefix; rejecting it also bounds the loop.
    if (i == 4 && part > 0x07) Fail(start, std::string("length prefix of ") + what + " too large");
    length |= static_cast<std::uint32_t>(part & 0x7F) << (7 * i);
    if ((part & 0x80) == 0) break;
  }
  // Checked before the string is allocated, so a corrupt length cannot request a huge buffer.
  if (length > Remaining()) {
    Fail(start, std::string(what) + " claims " + std::to_string(length) + " bytes but only " +
                    std::to_string(Remaining()) + " remain");
  }
  std::string text(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
  offset_ += length;
  return text;
}

void ByteReader::Fail(std::size_t offset, const std::string& message) const {
  throw SaveFormatError(offset, message);
}

void ByteReader::Require(std::size_t count, const char* what) const {
  if (count > Remaining()) {
    Fail(offset_, std::string("data ends inside ") + what + " (" + std::to_string(count) +
                      " bytes needed, " + std::to_string(Remaining()) + " left)");
  }
}

}  // namespace platform::io
