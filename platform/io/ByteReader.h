#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::io {

// Little-endian reader over a byte span that never reads past the end: every shortfall is a
// SaveFormatError naming the offset and what was being read.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return bytes_.size() - offset_; }

  std::uint8_t ReadU8(const char* what);
  std::int32_t ReadI32(const char* what);
  // A string with its byte length as a 7-bit encoded prefix (at most five bytes).
  std::string ReadLengthPrefixedString(const char* what);

  [[noreturn]] void Fail(std::size_t offset, const std::string& message) const;

 private:
  void Require(std::size_t count, const char* what) const;

  std::span<const std::byte> bytes_;
  std::size_t offset_ = 0;
};

}  // namespace platform::io
