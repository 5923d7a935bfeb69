#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::io {

// A file operation failed; the message names the path and the operating system's reason.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path names something other than a regular file: a directory, a FIFO, a socket, a device.
class NotRegularFileError : public IoError {
 public:
  using IoError::IoError;
};

// A file larger than the reader accepts.
class FileTooLargeError : public IoError {
 public:
  using IoError::IoError;
};

// Throws IoError "cannot <action> '<path>': <reason of errno `error`>".
[[noreturn]] void ThrowIoError(const std::string& action, const std::filesystem::path& path,
                               int error);

// Bytes that are not a valid save file. offset() is the byte at which reading stopped.
class SaveFormatError : public std::runtime_error {
 public:
  SaveFormatError(std::size_t offset, const std::string& what);

  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

}  // namespace platform::io
