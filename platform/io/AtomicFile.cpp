#include "platform/io/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/io/FileDescriptor.h"
#include "platform/io/StorageFlush.h"

namespace platform::io {
namespace {

constexpr std::string_view kTempMarker = ".tmp-";

std::function<void(const std::filesystem::path&)>& BeforeRenameHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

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

// Creates a new temporary file beside `path`; the pid and a process-wide counter make the
// name unique, and O_EXCL retries past a leftover of an earlier process with the same pid.
std::pair<std::filesystem::path, int> CreateTempFile(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  constexpr int kAttempts = 100;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::path temp = path;
    temp += std::string(kTempMarker) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {temp, fd};
    error = errno;
    if (error != EEXIST) break;
  }
  ThrowIoError("create a temporary file for", path, error);
}

// A decimal number of 1 to 10 digits without a leading zero.
std::optional<long> ParseCount(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool ProcessRuns(long pid) {
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

[[noreturn]] void ThrowNotRegular(const std::filesystem::path& path, mode_t mode) {
  throw NotRegularFileError("cannot read '" + path.string() + "': it is " + KindOf(mode) +
                            ", not a regular file");
}

[[noreturn]] void ThrowTooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
  throw FileTooLargeError("cannot read '" + path.string() + "': it is larger than " +
                          std::to_string(maxBytes) + " bytes");
}

}  // namespace

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

void SyncDirectory(const std::filesystem::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) ThrowIoError("open directory", directory, errno);
  // Some file systems cannot sync a directory; the rename has still happened.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    ThrowIoError("sync directory", directory, errno);
  }
}

void SyncTree(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> directories{root};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_directory()) {
      directories.push_back(entry.path());
      continue;
    }
    // Opening a FIFO would wait for a writer; only regular files hold written data.
    if (!entry.is_regular_file()) continue;
    FileDescriptor fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) ThrowIoError("open", entry.path(), errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
      ThrowIoError("sync", entry.path(), errno);
  }
  for (const auto& directory : directories)
    SyncDirectory(directory);
}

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
  FlushToStorage(path);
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

std::optional<std::vector<std::byte>> ReadRegularFile(const std::filesystem::path& path,
                                                      std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO with no writer, or a device, must not wait.
  const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    // A socket cannot be opened at all (ENXIO); say what it is rather than why open failed.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      ThrowNotRegular(path, info.st_mode);
    ThrowIoError("open", path, error);
  }
  FileDescriptor fd(raw);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowIoError("inspect", path, errno);
  if (!S_ISREG(info.st_mode)) ThrowNotRegular(path, info.st_mode);
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes)
    ThrowTooLarge(path, maxBytes);

  // Read to the end rather than trusting the size, which may grow meanwhile; one byte past
  // the bound tells a file that grew too large.
  std::vector<std::byte> bytes(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (total > maxBytes) ThrowTooLarge(path, maxBytes);
      bytes.resize(std::min(maxBytes + 1, total + 16384));
    }
    const ssize_t count = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("read", path, errno);
    }
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  if (total > maxBytes) ThrowTooLarge(path, maxBytes);
  bytes.resize(total);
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

std::optional<long> TemporaryFileOwner(const std::filesystem::path& target, std::string_view name) {
  const std::string prefix = target.filename().string() + std::string(kTempMarker);
  if (target.filename().empty() || !name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = ParseCount(name.substr(0, dash));
  const std::string_view counter = name.substr(dash + 1);
  // The counter starts at 0, so a lone "0" is the one number that may begin with a zero.
  if (!pid || *pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  if (counter != "0" && !ParseCount(counter)) return std::nullopt;
  return pid;
}

std::vector<std::filesystem::path> RemoveStaleTemporaryFiles(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> removed;
  std::error_code error;
  std::filesystem::directory_iterator it(DirectoryOf(target), error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::path entry = it->path();
    const auto owner = TemporaryFileOwner(target, entry.filename().string());
    if (!owner || ProcessRuns(*owner)) continue;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(entry.c_str()) == 0) removed.push_back(entry);
  }
  return removed;
}

namespace testing {
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& tempPath)> hook) {
  BeforeRenameHook() = std::move(hook);
}
}  // namespace testing

}  // namespace platform::io
