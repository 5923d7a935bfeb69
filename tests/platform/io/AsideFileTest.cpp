/*
 * Checks that a damaged file can be set aside next to its original without an earlier copy being
 * lost. MoveAside renames the entry away, KeepCopyAside leaves it in place and adds a copy, and
 * RemoveOldAsideEntries thins out what has gathered. They work from the target's name plus a
 * suffix, so many of the tests state the expected result as a full directory listing, compared in
 * order.
 */
#include "platform/io/AsideFile.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/io/AtomicFile.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace platform::io {
namespace {

using test::ToBytes;
using ::testing::ElementsAre;

class AsideFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Target() const { return dir_.path() / "playerData.dat"; }
  std::filesystem::path In(const std::string& name) const { return dir_.path() / name; }

  test::ScratchDir dir_;
};

TEST_F(AsideFileTest, MovesWithinOneStampNeverReplaceAnEarlierCopy) {
  // Each round writes the target anew because the previous move took it away. The first free name
  // is used: the bare stamp, then -2, then -3.
  for (const char* content : {"one", "two", "three"}) {
    WriteFileAtomically(Target(), ToBytes(content));
    MoveAside(Target(), ".corrupt-STAMP");
  }
  EXPECT_THAT(dir_.Entries(),
              ElementsAre("playerData.dat.corrupt-STAMP", "playerData.dat.corrupt-STAMP-2",
                          "playerData.dat.corrupt-STAMP-3"));
  EXPECT_EQ(ReadFile(In("playerData.dat.corrupt-STAMP")), ToBytes("one"));
  EXPECT_EQ(ReadFile(In("playerData.dat.corrupt-STAMP-2")), ToBytes("two"));
  EXPECT_EQ(ReadFile(In("playerData.dat.corrupt-STAMP-3")), ToBytes("three"));
}

TEST_F(AsideFileTest, MovesAnyKindOfEntryPastTakenNames) {
  // The taken names are a directory and a file, so either kind of entry must block a name.
  std::filesystem::create_directory(In("playerData.dat.corrupt-S"));
  WriteFileAtomically(In("playerData.dat.corrupt-S-2"), ToBytes("taken"));
  ASSERT_EQ(::mkfifo(Target().c_str(), 0600), 0);
  EXPECT_EQ(MoveAside(Target(), ".corrupt-S"), In("playerData.dat.corrupt-S-3"));
  EXPECT_TRUE(std::filesystem::is_fifo(In("playerData.dat.corrupt-S-3")));

  // A directory is moved with its content. A plain rename() could put it over the empty directory
  // that holds the first name, so the check for taken names matters here too.
  std::filesystem::create_directory(Target());
  WriteFileAtomically(Target() / "inside", ToBytes("kept"));
  EXPECT_EQ(MoveAside(Target(), ".corrupt-S"), In("playerData.dat.corrupt-S-4"));
  EXPECT_EQ(ReadFile(In("playerData.dat.corrupt-S-4") / "inside"), ToBytes("kept"));
  EXPECT_EQ(ReadFile(In("playerData.dat.corrupt-S-2")), ToBytes("taken"));
  EXPECT_FALSE(FileExists(Target()));
}

TEST_F(AsideFileTest, OnlyTheNewestEntriesSetAsideAreKept) {
  // The files are written newest name first, so age must come from the stamp and number in the
  // name, not from the write time. Keeping two leaves -10 and -2, and the other two are removed
  // oldest first. The 2019 directory is neither removed nor counted, and playerData.datx belongs
  // to another file.
  for (const char* name :
       {"playerData.dat.corrupt-20250101T000000Z-10", "playerData.dat.corrupt-20250101T000000Z-2",
        "playerData.dat.corrupt-20250101T000000Z", "playerData.dat.corrupt-20240101T000000Z",
        "playerData.dat", "playerData.datx.corrupt-20200101T000000Z"})
    WriteFileAtomically(In(name), ToBytes("x"));
  std::filesystem::create_directory(In("playerData.dat.corrupt-20190101T000000Z"));
  EXPECT_THAT(RemoveOldAsideEntries(Target(), ".corrupt-", 2),
              ElementsAre(In("playerData.dat.corrupt-20240101T000000Z"),
                          In("playerData.dat.corrupt-20250101T000000Z")));
  EXPECT_THAT(dir_.Entries(),
              ElementsAre("playerData.dat", "playerData.dat.corrupt-20190101T000000Z",
                          "playerData.dat.corrupt-20250101T000000Z-10",
                          "playerData.dat.corrupt-20250101T000000Z-2",
                          "playerData.datx.corrupt-20200101T000000Z"));
  EXPECT_TRUE(RemoveOldAsideEntries(Target(), ".corrupt-", 2).empty());
}

TEST_F(AsideFileTest, MoveIntoAReadOnlyDirectoryFailsAndLeavesTheFile) {
  WriteFileAtomically(Target(), ToBytes("bad"));
  // The directory becomes read-only after the file is written. A process that ignores permission
  // bits, such as one run by root, cannot test this and skips.
  test::ReadOnlyDirectory readOnly(dir_.path());
  if (!readOnly.Supported()) GTEST_SKIP() << "cannot make a directory read-only here";
  EXPECT_THROW(MoveAside(Target(), ".corrupt-S"), IoError);
  EXPECT_EQ(ReadFile(Target()), ToBytes("bad"));
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

TEST_F(AsideFileTest, CopyStaysWhenTheOriginalIsReplacedAndIsKeptOnce) {
  const auto bytes = ToBytes("values the game cannot use");
  WriteFileAtomically(Target(), bytes);
  const AsideCopy first = KeepCopyAside(Target(), bytes, ".corrupt-", "A");
  EXPECT_EQ(first.path, In("playerData.dat.corrupt-A"));
  EXPECT_FALSE(first.earlier);
  // Asked again, as after a restart before anything was saved: the same copy.
  const AsideCopy again = KeepCopyAside(Target(), bytes, ".corrupt-", "B");
  // The content is found under stamp A, so no copy named B is made.
  EXPECT_EQ(again.path, first.path);
  EXPECT_TRUE(again.earlier);

  WriteFileAtomically(Target(), ToBytes("repaired"));
  EXPECT_EQ(ReadFile(first.path), bytes);
  // A copy of another file with the same content, made by hand, counts as kept too.
  WriteFileAtomically(Target(), bytes);
  EXPECT_TRUE(KeepCopyAside(Target(), bytes, ".corrupt-", "C").earlier);

  const auto other = ToBytes("other values");
  WriteFileAtomically(Target(), other);
  // Stamp A is taken by other content, so the copy gets the next number, as with MoveAside.
  const AsideCopy second = KeepCopyAside(Target(), other, ".corrupt-", "A");
  EXPECT_EQ(second.path, In("playerData.dat.corrupt-A-2"));
  EXPECT_EQ(ReadFile(second.path), other);
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat", "playerData.dat.corrupt-A",
                                          "playerData.dat.corrupt-A-2"));
}

TEST_F(AsideFileTest, CopyOfALinkedFileHoldsItsContent) {
  const auto bytes = ToBytes("elsewhere");
  WriteFileAtomically(In("real.dat"), bytes);
  std::filesystem::create_symlink("real.dat", Target());
  const AsideCopy copy = KeepCopyAside(Target(), bytes, ".corrupt-", "A");
  // symlink_status does not follow links, so a copied link would fail here even though its content
  // reads the same.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy.path)));
  EXPECT_EQ(ReadFile(copy.path), bytes);
}

TEST_F(AsideFileTest, CopyIntoAReadOnlyDirectoryFails) {
  const auto bytes = ToBytes("bad");
  WriteFileAtomically(Target(), bytes);
  test::ReadOnlyDirectory readOnly(dir_.path());
  if (!readOnly.Supported()) GTEST_SKIP() << "cannot make a directory read-only here";
  EXPECT_THROW(KeepCopyAside(Target(), bytes, ".corrupt-", "A"), IoError);
  EXPECT_THAT(dir_.Entries(), ElementsAre("playerData.dat"));
}

}  // namespace
}  // namespace platform::io
