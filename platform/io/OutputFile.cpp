/*
 * Sends bytes to a path either whole, by atomic replacement or straight into an existing
 * non-regular file, or piece by piece through a descriptor OutputStream holds open. Both direct
 * routes open with OpenForWriting and finish through CloseChecked, which reports a close error
 * that the FileDescriptor destructor would drop. Once OutputStream::Close has run the descriptor
 * is -1, which Write and Rewrite turn into an EBADF error.
 */
#include "platform/io/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/io/AtomicFile.h"

namespace platform::io {
namespace {

// Opened without waiting: a FIFO that no one reads is refused at once instead of hanging the
// run. Writes then block as usual, so a slow reader gets every byte.
int OpenForWriting(const std::filesystem::path& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENXIO)
    throw IoError("cannot open for writing '" + path.string() + "': it is a FIFO no one reads");
  if (fd < 0) ThrowIoError("open for writing", path, errno);
  // Only the open needs O_NONBLOCK; left set, a full pipe would make WriteAll throw on EAGAIN.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    ThrowIoError("open for writing", path, error);
  }
  return fd;
}

// A second call finds -1 and returns without an error.
void CloseChecked(FileDescriptor& fd, const std::filesystem::path& path) {
  if (fd.get() < 0) return;
  if (const int error = fd.Close(); error != 0) ThrowIoError("close", path, error);
}

}  // namespace

void WriteOutputFile(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) ThrowIoError("write", path, EISDIR);
    // With no O_CREAT, a FIFO or device removed since the stat fails the open instead of becoming
    // a new plain file.
    FileDescriptor fd(OpenForWriting(path, 0));
    WriteAll(fd.get(), bytes, path);
    CloseChecked(fd, path);
    return;
  }
  // Through a link the file it names is replaced, and the link stays.
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto target = std::filesystem::canonical(path, error);
    if (!error) {
      WriteFileAtomically(target, bytes);
      return;
    }
  }
  WriteFileAtomically(path, bytes);
}

OutputStream::OutputStream(const std::filesystem::path& path)
    : path_(path), fd_(OpenForWriting(path, O_CREAT | O_TRUNC)) {}

void OutputStream::Write(std::string_view text) {
  if (fd_.get() < 0) ThrowIoError("write", path_, EBADF);
  WriteAll(fd_.get(), std::as_bytes(std::span(text.data(), text.size())), path_);
}

bool OutputStream::Rewrite(std::size_t offset, std::span<const std::byte> bytes) {
  if (fd_.get() < 0) ThrowIoError("write", path_, EBADF);
  // pwrite leaves the file position alone, so later Write calls carry on where the last one ended.
  // If 3 of 8 bytes at offset 4 are written, the next pass writes 5 at offset 7.
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ESPIPE) return false;
      ThrowIoError("write", path_, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::size_t>(n);
  }
  return true;
}

void OutputStream::Close() {
  CloseChecked(fd_, path_);
}

}  // namespace platform::io
