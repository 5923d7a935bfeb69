#include "platform/io/AtomicFile.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tests/platform/io/SaveMapTestSupport.h"

namespace platform::io {
namespace {

using test::ToBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AtomicFileTest : public ::testing::Test {
 protected:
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
  ExpectIoError([&] { WriteFileAtomically(Target(), ToBytes("new")); },
                {Target().string(), std::strerror(EISDIR)});
  EXPECT_EQ(ReadFile(Target() / "inside"), ToBytes("kept"));
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

// Limits file size for the current process so that write() fails part way, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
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
  EXPECT_EQ(ReadFile(Target()), ToBytes("old content"));
  const auto entries = dir_.Entries();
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
    bytes[i] = static_cast<std::byte>(i * 31 % 251);
  }
  WriteFileAtomically(Target(), bytes);
  EXPECT_EQ(ReadFile(Target()), bytes);
}

TEST_F(AtomicFileTest, ReadFileErrorsNamePathAndReason) {
  ExpectIoError([&] { ReadFile(Target()); }, {Target().string(), std::strerror(ENOENT)});
  ExpectIoError([&] { ReadFile(dir_.path()); }, {dir_.path().string(), std::strerror(EISDIR)});
}

TEST_F(AtomicFileTest, FileExistsForAnyEntry) {
  EXPECT_FALSE(FileExists(Target()));
  EXPECT_FALSE(FileExists(Target() / "below-a-missing-file"));
  WriteFileAtomically(Target(), ToBytes("x"));
  EXPECT_TRUE(FileExists(Target()));
  EXPECT_FALSE(FileExists(Target() / "below-a-file"));
  EXPECT_TRUE(FileExists(dir_.path()));
}

}  // namespace
}  // namespace platform::io
