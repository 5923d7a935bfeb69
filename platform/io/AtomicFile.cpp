#include "platform/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace platform::io {
namespace {

std::function<void(const std::filesystem::path&)>& BeforeRenameHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

[[noreturn]] void ThrowIoError(const std::string& action, const std::filesystem::path& path,
                               int error) {
  throw IoError("cannot " + action + " '" + path.string() + "': " + std::strerror(error));
}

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

// Removes the temporary file on every path out of the write unless the rename consumed it.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void Release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Creates a new temporary file beside `path`; the pid and a process-wide counter make the
// name unique, and O_EXCL retries past a leftover of an earlier process with the same pid.
std::pair<std::filesystem::path, int> CreateTempFile(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  constexpr int kAttempts = 100;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {temp, fd};
    error = errno;
    if (error != EEXIST) break;
  }
  ThrowIoError("create a temporary file for", path, error);
}

void WriteAll(int fd, std::span<const std::byte> bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("write", path, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

void SyncDirectory(const std::filesystem::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) ThrowIoError("open directory", directory, errno);
  // Some file systems cannot sync a directory; the rename has still happened.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    ThrowIoError("sync directory", directory, errno);
  }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  auto [tempPath, rawFd] = CreateTempFile(path);
  TempFileGuard tempGuard(tempPath);
  FileDescriptor fd(rawFd);

  // Keep the permissions of the file being replaced.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) ThrowIoError("chmod", tempPath, errno);
  }
  WriteAll(fd.get(), bytes, tempPath);
  if (::fsync(fd.get()) != 0) ThrowIoError("sync", tempPath, errno);
  if (const int error = fd.Close(); error != 0) ThrowIoError("close", tempPath, error);

  if (const auto& hook = BeforeRenameHook()) hook(tempPath);

  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    ThrowIoError("rename '" + tempPath.string() + "' over", path, errno);
  }
  tempGuard.Release();
  SyncDirectory(DirectoryOf(path));
}

std::vector<std::byte> ReadFile(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowIoError("open", path, errno);
  std::vector<std::byte> bytes;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size, which may change meanwhile.
  std::byte chunk[16384];
  for (;;) {
    const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("read", path, errno);
    }
    if (count == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return bytes;
}

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  if (error) {
    throw IoError("cannot tell whether '" + path.string() + "' exists: " + error.message());
  }
  return exists;
}

namespace testing {
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& tempPath)> hook) {
  BeforeRenameHook() = std::move(hook);
}
}  // namespace testing

}  // namespace platform::io
