/*
 * Exercises WriteOutputFile and OutputStream on real paths: ordinary files, a link, devices, a
 * directory, a missing folder and a FIFO. WriteOutputFile has to replace a file whole or leave it
 * as it was, while OutputStream truncates the file and puts each piece straight into it. Each test
 * has its own ScratchDir, whose listing also shows whether a temporary file was left behind.
 */
#include "platform/io/OutputFile.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/io/AtomicFile.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace platform::io {
namespace {

using test::ToBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Opens the file anew on each call, so it sees only what has reached the file. A file that cannot
// be opened gives an empty string.
std::string Content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class OutputFileTest : public ::testing::Test {
 protected:
  // The hook outlives the test that sets it. Left in place, one that throws would make later
  // writes fail.
  void TearDown() override { testing::SetBeforeRenameHook({}); }
  test::ScratchDir dir_;
};

TEST_F(OutputFileTest, ReplacesAFileWholeWritesThroughADeviceAndKeepsALink) {
  const auto file = dir_.path() / "out.png";
  WriteOutputFile(file, ToBytes("a longer first picture"));
  // Shorter than the first content, so any remains of that would show.
  WriteOutputFile(file, ToBytes("second"));
  EXPECT_EQ(Content(file), "second");
  std::filesystem::create_symlink("out.png", dir_.path() / "link.png");
  WriteOutputFile(dir_.path() / "link.png", ToBytes("through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.png"));
  EXPECT_EQ(Content(file), "through the link");
  // A device is written into, never replaced by a file.
  WriteOutputFile("/dev/null", ToBytes("nothing"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_THAT(dir_.Entries(), ElementsAre("link.png", "out.png"));
}

struct FailedOutput {
  const char* name;
  // A function, because the scratch folder exists only once the fixture is built.
  std::function<std::filesystem::path(const std::filesystem::path& dir)> target;
  const char* reason;
};

void PrintTo(const FailedOutput& c, std::ostream* os) {
  *os << c.name;
}

class OutputFailures : public ::testing::TestWithParam<FailedOutput> {
 protected:
  test::ScratchDir dir_;
};

// Each failure is told, naming the path and the reason, both for a whole file and a stream.
TEST_P(OutputFailures, AreToldNamingThePathAndTheReason) {
  // Called once for both writes: the FIFO case creates its file here, and a second mkfifo on the
  // same path would fail.
  const auto target = GetParam().target(dir_.path());
  const auto expectFailure = [&](const std::function<void()>& write) {
    try {
      write();
      ADD_FAILURE() << "taken as written";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("'" + target.string() + "'"));
      EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
    }
  };
  expectFailure([&] { WriteOutputFile(target, ToBytes("picture")); });
  // The error may come from the constructor, from Write or from Close; any of them passes.
  expectFailure([&] {
    OutputStream out(target);
    out.Write("{\"event\": \"sceneLoaded\"}\n");
    out.Close();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OutputFailures,
    ::testing::Values(
        FailedOutput{"FullDisk", [](const auto&) { return std::filesystem::path("/dev/full"); },
                     "No space left on device"},
        FailedOutput{"Directory", [](const auto& dir) { return dir; }, "Is a directory"},
        FailedOutput{"MissingFolder", [](const auto& dir) { return dir / "no" / "trace.jsonl"; },
                     "No such file or directory"},
        FailedOutput{"FifoNoOneReads",
                     [](const auto& dir) {
                       // Nobody opens it for reading. A blocking open for writing would wait for a
                       // reader, so the error has to come without waiting.
                       const auto fifo = dir / "out.fifo";
                       EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                       return fifo;
                     },
                     "it is a FIFO no one reads"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFileTest, AWriteThatFailsLeavesTheOldFileWholeAndNothingElse) {
  const auto file = dir_.path() / "capture.png";
  WriteOutputFile(file, ToBytes("the earlier picture"));
  // Fails the write while the temporary file has not yet taken the target's name, as a full disk
  // would.
  testing::SetBeforeRenameHook(
      [](const std::filesystem::path& temp) { ThrowIoError("write", temp, ENOSPC); });
  EXPECT_THROW(WriteOutputFile(file, ToBytes("a newer picture")), IoError);
  EXPECT_EQ(Content(file), "the earlier picture");
  EXPECT_THAT(dir_.Entries(), ElementsAre("capture.png"));
}

TEST_F(OutputFileTest, AStreamWritesEachPieceAtOnceAndRefusesWritesOnceClosed) {
  const auto file = dir_.path() / "trace.jsonl";
  // This temporary stream closes at the end of the statement, so the old text is in the file
  // before OutputStream opens it.
  std::ofstream(file) << "an earlier, longer trace of another run";
  OutputStream out(file);
  out.Write("one\n");
  // Read while `out` is still open, so a piece held back in a buffer would be missing.
  EXPECT_EQ(Content(file), "one\n") << "truncated, and the line is in the file";
  out.Write("two\n");
  out.Close();
  EXPECT_EQ(Content(file), "one\ntwo\n");
  EXPECT_THROW(out.Write("three\n"), IoError);
}

}  // namespace
}  // namespace platform::io
