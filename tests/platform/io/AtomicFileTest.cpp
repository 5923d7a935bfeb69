/*
 * Checks atomic replacement of a file and the bounded reading and cleanup around it. A write goes
 * to a temporary file in the target's directory and is then renamed over the target, so the tests
 * stop it part way, through a file size limit, a hook before the rename or the death of a child
 * process, and then look at the target and the directory listing. Further tests hold
 * ReadRegularFile to its size bound and file types, and check that RemoveStaleTemporaryFiles
 * deletes only leftovers of processes that have ended.
 */
#include "platform/io/AtomicFile.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/io/FileDescriptor.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace platform::io {
namespace {

using test::ToBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AtomicFileTest : public ::testing::Test {
 protected:
  // The hook is set by a free function and can outlive the test that set it. One hook captures its
  // test's locals by reference, so it must be cleared before the next test writes.
  void TearDown() override { testing::SetBeforeRenameHook({}); }

  std::filesystem::path Target() const { return dir_.path() / "playerData.dat"; }

  test::ScratchDir dir_;
};

// Expects `action` to throw IoError whose message holds each of `parts`.
template <typename Action>
void ExpectIoError(Action action, std::initializer_list<std::string> parts) {
  try {
    action();
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& error) {
    for (const std::string& part : parts) {
      EXPECT_THAT(error.what(), HasSubstr(part));
    }
  }
}

TEST_F(AtomicFileTest, CreatesThenReplacesWholeContent) {
  WriteFileAtomically(Target(), ToBytes("a longer first content"));
  EXPECT_EQ(ReadFile(Target()), ToBytes("a longer first content"));
  WriteFileAtomically(Target(), ToBytes("short"));
  EXPECT_EQ(ReadFile(Target()), ToBytes("short"));
  WriteFileAtomically(Target(), {});
  EXPECT_TRUE(ReadFile(Target()).empty());
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

TEST_F(AtomicFileTest, KeepsPermissionsOfReplacedFile) {
  WriteFileAtomically(Target(), ToBytes("one"));
  // Read and write for the owner alone is narrower than the usual mode of a new file, so a
  // replacement that kept its own mode would show.
  std::filesystem::permissions(
      Target(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  WriteFileAtomically(Target(), ToBytes("two"));
  EXPECT_EQ(std::filesystem::status(Target()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(AtomicFileTest, MissingDirectoryNamesPathAndReason) {
  const auto path = dir_.path() / "no-such-dir" / "playerData.dat";
  ExpectIoError([&] { WriteFileAtomically(path, ToBytes("x")); },
                {path.string(), std::strerror(ENOENT)});
  EXPECT_FALSE(FileExists(path.parent_path()));
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTempFile) {
  // A non-empty directory at the target cannot be replaced by a file.
  std::filesystem::create_directory(Target());
  WriteFileAtomically(Target() / "inside", ToBytes("kept"));
  // The temporary file can be written here and only the rename fails, so the listing below shows
  // that it is cleaned up after a late failure too.
  ExpectIoError([&] { WriteFileAtomically(Target(), ToBytes("new")); },
                {Target().string(), std::strerror(EISDIR)});
  EXPECT_EQ(ReadFile(Target() / "inside"), ToBytes("kept"));
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

// Limits file size for the current process so that write() fails part way, as on a full disk.
class FileSizeLimit {
 public:
  // The signal must be ignored before the limit drops: by default SIGXFSZ ends the process, while
  // an ignored one lets write() fail with EFBIG. Only the soft limit is lowered, so an
  // unprivileged process can raise it again.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Undone in reverse, so the signal stays ignored until the old limit is back. Both settings
  // belong to the whole process, so an instance should live only around the write under test.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

TEST_F(AtomicFileTest, FailedWriteLeavesOldFileWholeAndNoTempFile) {
  const std::vector<std::byte> old(3000, std::byte{0x5A});
  WriteFileAtomically(Target(), old);
  const std::vector<std::byte> bigger(10000, std::byte{0x11});
  std::string message;
  {
    // With the limit at 1000, at most the first 1000 of the 10000 bytes can reach the temporary
    // file. The old file already has 3000 and must not be touched. The message is copied out so
    // that the checks run after the limit is lifted.
    FileSizeLimit limit(1000);
    try {
      WriteFileAtomically(Target(), bigger);
    } catch (const IoError& error) {
      message = error.what();
    }
  }
  EXPECT_THAT(message, HasSubstr(std::strerror(EFBIG)));
  EXPECT_THAT(message, HasSubstr("playerData.dat.tmp-"));
  EXPECT_EQ(ReadFile(Target()), old);
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

TEST_F(AtomicFileTest, FailureJustBeforeRenameRemovesTempFile) {
  WriteFileAtomically(Target(), ToBytes("old"));
  std::vector<std::byte> tempContent;
  // Called with the temporary file complete but not yet renamed. That file must lie beside the
  // target because rename() cannot cross file systems. The exception thrown is not an IoError: it
  // has to reach the caller, with the temporary file removed on the way.
  testing::SetBeforeRenameHook([&](const std::filesystem::path& temp) {
    EXPECT_EQ(temp.parent_path(), Target().parent_path());
    tempContent = ReadFile(temp);
    throw std::runtime_error("interrupted");
  });
  EXPECT_THROW(WriteFileAtomically(Target(), ToBytes("new")), std::runtime_error);
  EXPECT_EQ(tempContent, ToBytes("new"));
  EXPECT_EQ(ReadFile(Target()), ToBytes("old"));
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

TEST_F(AtomicFileTest, ProcessDeathBeforeRenameKeepsOldFile) {
  WriteFileAtomically(Target(), ToBytes("old content"));
  // The child process dies with the new bytes synced in the temporary file only.
  EXPECT_EXIT(
      {
        testing::SetBeforeRenameHook([](const std::filesystem::path&) { std::_Exit(42); });
        WriteFileAtomically(Target(), ToBytes("new content"));
      },
      ::testing::ExitedWithCode(42), "");
  // _Exit runs no destructors, so the child leaves its temporary file behind. The hook was set
  // only in the child, so the later write in this process is unaffected.
  EXPECT_EQ(ReadFile(Target()), ToBytes("old content"));
  const auto entries = dir_.Entries();
  // The target's name is a prefix of the temporary one and sorts before it, so index 1 is the
  // leftover.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_THAT(entries[1], HasSubstr("playerData.dat.tmp-"));
  EXPECT_EQ(ReadFile(dir_.path() / entries[1]), ToBytes("new content"));

  // A leftover does not get in the way of the next save.
  WriteFileAtomically(Target(), ToBytes("after restart"));
  EXPECT_EQ(ReadFile(Target()), ToBytes("after restart"));
}

TEST_F(AtomicFileTest, ReadFileReadsLargeFilesWhole) {
  std::vector<std::byte> bytes(100000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The pattern repeats every 251 bytes, a prime, so it does not line up with buffers of a
    // power-of-two size and a lost or repeated block would show. Index 8 gives 248 and index 9
    // gives 279 - 251 = 28.
    bytes[i] = static_cast<std::byte>(i * 31 % 251);
  }
  WriteFileAtomically(Target(), bytes);
  EXPECT_EQ(ReadFile(Target()), bytes);
}

TEST_F(AtomicFileTest, ReadFileErrorsNamePathAndReason) {
  ExpectIoError([&] { ReadFile(Target()); }, {Target().string(), std::strerror(ENOENT)});
  ExpectIoError([&] { ReadFile(dir_.path()); }, {dir_.path().string(), std::strerror(EISDIR)});
}

TEST_F(AtomicFileTest, SyncTreePassesOverWhatHoldsNoWrittenDataAndNamesAMissingFile) {
  const auto root = dir_.path() / "level";
  std::filesystem::create_directories(root / "meshes" / "Road");
  WriteFileAtomically(root / "meshes" / "Road" / "Road.glb", ToBytes("glb"));
  // A FIFO opened for reading would wait for a writer for ever.
  ASSERT_EQ(::mkfifo((root / "meshes" / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root / "zero");
  // The tree holds a nested regular file, a pipe and a link to a device, and the call must get
  // past them all without an error. A missing root is reported as filesystem_error and not as
  // IoError.
  SyncTree(root);
  EXPECT_EQ(ReadFile(root / "meshes" / "Road" / "Road.glb"), ToBytes("glb"));
  EXPECT_THROW(SyncTree(dir_.path() / "missing"), std::filesystem::filesystem_error);
}

TEST_F(AtomicFileTest, FileExistsForAnyEntry) {
  EXPECT_FALSE(FileExists(Target()));
  EXPECT_FALSE(FileExists(Target() / "below-a-missing-file"));
  WriteFileAtomically(Target(), ToBytes("x"));
  EXPECT_TRUE(FileExists(Target()));
  // A lookup below a regular file fails with ENOTDIR and not ENOENT; both must count as absent.
  EXPECT_FALSE(FileExists(Target() / "below-a-file"));
  EXPECT_TRUE(FileExists(dir_.path()));
}

// What ReadRegularFile makes of an entry at the target.
enum class Read { Bytes, Nothing, NotRegular, TooLarge, Error };

struct ReadCase {
  const char* name;
  std::function<void(const std::filesystem::path& target)> make;
  Read expected;
  std::string reason;  // part of the message, for the failures
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadRegularFileTest : public AtomicFileTest,
                            public ::testing::WithParamInterface<ReadCase> {};

constexpr std::size_t kBound = 1000;

TEST_P(ReadRegularFileTest, ReadsOnlyBoundedRegularFilesAndNeverBlocks) {
  const ReadCase& c = GetParam();
  c.make(Target());
  // Stays Error when only the last handler runs, which is how a plain IoError is told from the two
  // special kinds caught before it.
  Read got = Read::Error;
  std::string message;
  std::optional<std::vector<std::byte>> bytes;
  try {
    bytes = ReadRegularFile(Target(), kBound);
    got = bytes ? Read::Bytes : Read::Nothing;
  } catch (const NotRegularFileError& e) {
    got = Read::NotRegular;
    message = e.what();
  } catch (const FileTooLargeError& e) {
    got = Read::TooLarge;
    message = e.what();
  } catch (const IoError& e) {
    message = e.what();
  }
  ASSERT_EQ(got, c.expected) << message;
  if (got == Read::Bytes) {
    EXPECT_EQ(bytes->size(), kBound);
  }
  if (got != Read::Bytes && got != Read::Nothing) {
    EXPECT_THAT(message, HasSubstr(Target().string()));
    EXPECT_THAT(message, HasSubstr(c.reason));
  }
}

void MakeFile(const std::filesystem::path& path, std::size_t size) {
  WriteFileAtomically(path, std::vector<std::byte>(size, std::byte{7}));
}

// The bound is inclusive: 1000 bytes are read and 1001 are refused. Links are followed, so a
// dangling one counts as missing and one to a device is judged as the device. LinkLoop points at
// its own name, which fails with ELOOP and must not pass as missing.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReadRegularFileTest,
    ::testing::Values(
        ReadCase{"FileAtTheBound", [](const auto& p) { MakeFile(p, kBound); }, Read::Bytes, ""},
        ReadCase{"Missing", [](const auto&) {}, Read::Nothing, ""},
        ReadCase{"DanglingLink", [](const auto& p) { std::filesystem::create_symlink("gone", p); },
                 Read::Nothing, ""},
        ReadCase{"OneByteOverTheBound", [](const auto& p) { MakeFile(p, kBound + 1); },
                 Read::TooLarge, "larger than 1000 bytes"},
        ReadCase{"Directory", [](const auto& p) { std::filesystem::create_directory(p); },
                 Read::NotRegular, "a directory"},
        ReadCase{"FifoWithoutWriter",
                 [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Read::NotRegular,
                 "a FIFO"},
        ReadCase{"Socket",
                 [](const auto& p) {
                   const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                   sockaddr_un address{};
                   address.sun_family = AF_UNIX;
                   // The address starts zeroed and at most one byte less than the size of sun_path
                   // is copied, so the path stays terminated. bind() creates the entry, which
                   // remains after the descriptor is closed.
                   std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
                   ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                   ::close(fd);
                 },
                 Read::NotRegular, "a socket"},
        ReadCase{"LinkToADevice",
                 [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
                 Read::NotRegular, "a character device"},
        ReadCase{"LinkLoop",
                 [](const auto& p) { std::filesystem::create_symlink(p.filename(), p); },
                 Read::Error, std::strerror(ELOOP)},
        // A regular file whose every read fails: the first page of this very process.
        ReadCase{"ReadError",
                 [](const auto& p) { std::filesystem::create_symlink("/proc/self/mem", p); },
                 Read::Error, std::strerror(EIO)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, ReadRegularFileBelowAFileReadsNothing) {
  MakeFile(dir_.path() / "file", 1);
  EXPECT_EQ(ReadRegularFile(dir_.path() / "file" / "playerData.dat", kBound), std::nullopt);
}

TEST_F(AtomicFileTest, TemporaryFileNamesAreRecognisedExactly) {
  const auto target = Target();
  EXPECT_EQ(TemporaryFileOwner(target, "playerData.dat.tmp-123-0"), 123);
  EXPECT_EQ(TemporaryFileOwner(target, "playerData.dat.tmp-4194304-17"), 4194304);
  // Names that come close: a missing or empty number, process 0, leading zeros, trailing text, a
  // value past the 32-bit range (99999999999) and another file's prefix. In playerData.datatmp a
  // letter stands where the dot belongs, which a pattern with an unescaped dot would accept.
  for (const char* other :
       {"playerData.dat", "playerData.dat.tmp-", "playerData.dat.tmp-123",
        "playerData.dat.tmp-123-", "playerData.dat.tmp--1", "playerData.dat.tmp-0-1",
        "playerData.dat.tmp-012-1", "playerData.dat.tmp-12-01", "playerData.dat.tmp-12-1.bak",
        "playerData.dat.tmp-1x-1", "playerData.dat.tmp-99999999999-1", "otherData.dat.tmp-12-1",
        "xplayerData.dat.tmp-12-1", "playerData.dat.corrupt-20250101T000000Z",
        "playerData.datatmp-12-1"})
    EXPECT_EQ(TemporaryFileOwner(target, other), std::nullopt) << other;
}

TEST_F(AtomicFileTest, StaleTemporaryFilesOfEndedProcessesAreRemovedAndNothingElse) {
  WriteFileAtomically(Target(), ToBytes("old content"));
  // A real leftover: a process that died with its bytes in the temporary file.
  EXPECT_EXIT(
      {
        testing::SetBeforeRenameHook([](const std::filesystem::path&) { std::_Exit(42); });
        WriteFileAtomically(Target(), ToBytes("new content"));
      },
      ::testing::ExitedWithCode(42), "");
  const auto afterDeath = dir_.Entries();
  ASSERT_EQ(afterDeath.size(), 2u);
  const std::string leftover = afterDeath[1];

  const std::string dead = std::to_string(test::DeadProcessId());
  const std::string self = std::to_string(::getpid());
  const std::string stale = "playerData.dat.tmp-" + dead + "-3";
  WriteFileAtomically(dir_.path() / stale, ToBytes("stale"));
  // Left alone: a save of a running process (this one), a directory and a link of the same
  // pattern, another file's temporary file, and a name that only looks alike.
  WriteFileAtomically(dir_.path() / ("playerData.dat.tmp-" + self + "-0"), ToBytes("live"));
  std::filesystem::create_directory(dir_.path() / ("playerData.dat.tmp-" + dead + "-4"));
  std::filesystem::create_symlink("playerData.dat",
                                  dir_.path() / ("playerData.dat.tmp-" + dead + "-5"));
  WriteFileAtomically(dir_.path() / ("other.dat.tmp-" + dead + "-0"), ToBytes("other"));
  WriteFileAtomically(dir_.path() / ("playerData.dat.tmp-" + dead + "-0.bak"), ToBytes("bak"));
  std::vector<std::string> kept = dir_.Entries();
  // Taking the two leftovers out of the full listing gives what must survive: the target, the live
  // file, the directory, the link, the other file's temporary and the .bak name, six in all.
  std::erase(kept, leftover);
  std::erase(kept, stale);
  ASSERT_EQ(kept.size(), 6u);

  const auto removed = RemoveStaleTemporaryFiles(Target());
  EXPECT_THAT(removed,
              ::testing::UnorderedElementsAre(dir_.path() / leftover, dir_.path() / stale));
  EXPECT_EQ(dir_.Entries(), kept);
  EXPECT_EQ(ReadFile(Target()), ToBytes("old content"));
  EXPECT_TRUE(RemoveStaleTemporaryFiles(Target()).empty());
}

}  // namespace
}  // namespace platform::io
