#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/io/FileDescriptor.h"
#include "platform/io/IoError.h"

namespace platform::io {

// Writes a whole output a user named (a picture, a report). A new file or a regular one is
// replaced atomically, so a full disk leaves no truncated file and the old one stays; a device
// or FIFO that is already there (/dev/stdout, /dev/null) is written straight through, never
// replaced. Every write and the close are checked: throws IoError naming the path and the
// reason, also for a directory, a folder that does not exist or a FIFO that no one reads (never
// waits for a reader to come).
void WriteOutputFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

// An output written piece by piece as a run goes (a trace, a recording), so a crash keeps
// what was written: opened (created or truncated) at once, each Write goes to the file
// before it returns. Every write and the close are checked and throw IoError naming the path;
// opening refuses what WriteOutputFile refuses.
// A successful Write allocates nothing.
class OutputStream {
 public:
  // Throws IoError when the file cannot be opened for writing.
  explicit OutputStream(const std::filesystem::path& path);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Write(std::string_view text);
  // Overwrites `bytes` at `offset` of a file that can seek (a header whose sizes are known only
  // later); returns false and writes nothing for a device or FIFO, which cannot.
  bool Rewrite(std::size_t offset, std::span<const std::byte> bytes);
  // Closes the file and throws when the close reports a failure; later writes throw.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  FileDescriptor fd_;
};

}  // namespace platform::io
