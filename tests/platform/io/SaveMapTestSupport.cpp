/*
 * Supplies the io tests with byte helpers, fixture files, a table of maps, scratch folders,
 * read-only folders and the id of an ended process. The folder helpers undo their work in their
 * destructors. A ReadOnlyDirectory inside a ScratchDir should be restored first, or the scratch
 * folder may stay behind.
 */
#include "tests/platform/io/SaveMapTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/io/AtomicFile.h"

namespace platform::io::test {

std::vector<std::byte> ToBytes(std::string_view text) {
  std::vector<std::byte> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<std::byte>(c));
  }
  return bytes;
}

std::vector<std::byte> FixtureBytes(std::string_view name) {
  // Built on the source directory fixed at compile time, so the tests do not depend on the working
  // directory.
  return ReadFile(std::filesystem::path(VANTOR_SOURCE_DIR) / "tests/platform/io/fixtures" / name);
}

// mixed.dat holds this same text, so a change here needs a new fixture.
std::string FixtureUnicodeText() {
  return "Ünïcödé ✓ — 日本語のテキスト, emoji 🚀🎮, and enough plain ASCII after it to push the "
         "UTF-8 byte length well past one hundred and twenty-seven.";
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, and the counter separates folders
  // within one program.
  path_ = std::filesystem::temp_directory_path() /
          ("vantor-io-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder of this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not report a failed removal by throwing, which a
  // destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ReadOnlyDirectory::ReadOnlyDirectory(std::filesystem::path path) : path_(std::move(path)) {
  // Root is not held back by permission bits, so it needs the immutable flag instead, which not
  // every file system offers.
  if (::geteuid() != 0) {
    chmodded_ = ::chmod(path_.c_str(), 0555) == 0;
  } else {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // Added to the flags just read, so the others survive.
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  // Whatever was set, only a refused new entry shows that it works.
  const auto probe = path_ / ".probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // False when the folder still took a new file, whatever the calls above returned.
  supported_ = fd < 0;
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
  }
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
  Restore();
}

void ReadOnlyDirectory::Restore() {
  // Sets 0755 whatever the mode was before.
  if (chmodded_) ::chmod(path_.c_str(), 0755);
  if (immutable_) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  // Makes a second call do nothing, so a test may restore early and the destructor can still run.
  chmodded_ = immutable_ = false;
}

long DeadProcessId() {
  const pid_t child = ::fork();
  // _exit skips exit handlers and does not flush the stream buffers copied from the parent.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child has been waited for, so the id names no process, not even a zombie, until the system
  // reuses it.
  return child;
}

// The names become GoogleTest parameter names, so they must be unique and alphanumeric. The texts
// must not contain NUL, since the peer tests pass them as command-line arguments. Length prefixes
// grow at 128 and 16384 bytes, so 200 needs two bytes and 20000 needs three.
std::vector<MapCase> RoundTripCases() {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return {
      {"Empty", {}},
      {"OneInt", {{10000, 1}}},
      {"NegativeKeys", {{-1, 5}, {-10000, std::string("minus")}, {-2, std::monostate{}}}},
      {"ExtremeKeysAndValues", {{kMin, kMax}, {kMax, kMin}, {0, 0}}},
      {"EmptyText", {{3, std::string()}}},
      {"TextOfTwoPrefixBytes", {{1, std::string(200, 'x')}}},
      {"TextOfThreePrefixBytes", {{1, std::string(20000, 'y')}}},
      {"Unicode", {{1, FixtureUnicodeText()}, {2, std::string("\xF0\x9F\x9A\x80")}}},
      {"QuotesAndControlCharacters", {{1, std::string("say \"hi\"\\\n\t")}}},
      {"Nulls", {{1, std::monostate{}}, {2, std::monostate{}}, {3, 4}}},
      {"SameTextTwice", {{1, std::string("PlayerDefault")}, {2, std::string("PlayerDefault")}}},
      {"GameKeys",
       {{1, std::monostate{}}, {10000, 12}, {10001, 4350}, {10002, std::string("PlayerDefault")}}},
      // The sound switch off and the vibration switch on, beside the progress.
      {"GameKeysWithSwitches",
       {{2, 0}, {3, 1}, {10000, 12}, {10001, 4350}, {10002, std::string("PlayerDefault")}}},
  };
}

}  // namespace platform::io::test
