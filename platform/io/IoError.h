#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace platform::io {

// A file operation failed; the message names the path and the operating system's reason.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes that are not a valid save file. offset() is the byte at which reading stopped.
class SaveFormatError : public std::runtime_error {
 public:
  SaveFormatError(std::size_t offset, const std::string& what);

  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

}  // namespace platform::io
