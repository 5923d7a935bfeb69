#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <span>
#include <utility>

#include "platform/io/IoError.h"

namespace platform::io {

// Closes a descriptor when it goes out of scope unless it was closed explicitly.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  // Returns 0 or the errno of a failed close.
  int Close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes every byte, retrying after interruptions; throws IoError naming `path`.
inline void WriteAll(int fd, std::span<const std::byte> bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("write", path, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

// Syncs a directory so that a rename or a new entry in it survives a power loss.
void SyncDirectory(const std::filesystem::path& directory);

// Syncs every file and directory under `root`, and `root` itself, so that a tree written with
// plain writes and then renamed into place survives a power loss whole.
void SyncTree(const std::filesystem::path& root);

// The directory holding `path` ("." for a bare file name).
std::filesystem::path DirectoryOf(const std::filesystem::path& path);

}  // namespace platform::io
