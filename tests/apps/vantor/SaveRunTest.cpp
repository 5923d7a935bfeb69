/*
 * Puts valid, damaged and unusable entries where the game keeps its save file, runs the game and
 * checks what becomes of them. The fixture writes a save with WriteSave, plays with PlayOneLevel,
 * reads the result back with Dump and finds files set aside with Aside. Two parameterised suites
 * apply the same steps to a table of bad values and to a table of bad directory entries. The order
 * matters: "save dump" comes before play because it leaves the file alone, whereas a run may move
 * or replace it.
 */
#include <sys/stat.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "commons/data/SaveFileReader.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "tests/apps/vantor/HeadlessRun.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace vantor::testing {
namespace {

using platform::io::SaveMap;
using platform::io::SaveValue;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Keys of the save map. The dump prints them as JSON names, so kLevelIndex is read back as
// "10000".
constexpr std::int32_t kLevelIndex = 10000, kCurrency = 10001, kPlayer = 10002;

class SaveRun : public HeadlessRun {
 protected:
  fs::path File() const { return dir / "data" / "playerData.dat"; }
  void WriteSave(const SaveMap& map) const {
    platform::io::WriteFileAtomically(File(), platform::io::EncodeSaveMap(map));
  }
  // Directory order is unspecified, so callers check that there is exactly one entry before they
  // use the first.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir / "data"))
      if (e.path().filename().string().starts_with("playerData.dat.corrupt-"))
        aside.push_back(e.path());
    return aside;
  }
  // Parses out alone, because output can also hold messages that are not JSON. EXPECT is used
  // since ASSERT cannot stand in a function that returns a value.
  nlohmann::json Dump() {
    const RunResult dump = Vantor("save dump");
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    return nlohmann::json::parse(dump.out);
  }
  // A run that plays the first level to its win: the saved index goes up by one.
  RunResult PlayOneLevel() { return Vantor(Play("--seconds 8 --start-level --advance")); }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character further on, so overlapping matches count as well.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
};

TEST_F(SaveRun, AnUnsetSceneListStopsStartUpNamingTheFileAndTheField) {
  for (const char* type : {"PerSceneLevelWorldParametersWithScatteredTutorials",
                           "PerSceneLevelWorldParametersWithTutorialStart"}) {
    // Each type gets a fresh copy of the content. In the first round there may be nothing to
    // remove, which remove_all accepts.
    fs::remove_all(dir / "content");
    const fs::path content = CopyOfContent();
    // The empty "fields" is what leaves the scene list unset; the type itself is known to the
    // game.
    std::ofstream(content / "settings" / "LevelWorldParameters.json")
        << R"({"type": "tarvo.Commons.Levels.)" << type << R"(", "fields": {}})";
    const RunResult run = Vantor("--headless --seconds 5 --content " + content.string());
    EXPECT_EQ(run.exitCode, 2) << type << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr("Settings asset reference not set in "
                                      "settings/LevelWorldParameters.json (Parameter 'scenes')"))
        << type;
  }
}

// A save that decodes but holds a value the game cannot use under one of its keys.
struct HostileCase {
  // Becomes part of the test's name, so it may hold letters and digits only.
  const char* name;
  std::int32_t key;
  SaveValue value;
  bool dumpNotes;  // whether `save dump`, which loads no content, can tell as well
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileSaves : public SaveRun, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSaves, TheGameStartsPlaysAndSavesWithTheDefault) {
  const HostileCase& c = GetParam();
  // Starts from valid entries, with keys 1 and 77 as extra data that has to survive. One entry is
  // then overwritten, so a failure points to that value.
  SaveMap save = {{1, std::string("keep me")},
                  {77, -3},
                  {kLevelIndex, 1},
                  {kCurrency, 40},
                  {kPlayer, std::string("PlayerDefault")}};
  save[c.key] = c.value;
  WriteSave(save);
  // Kept to show later that the file set aside is the original, byte for byte.
  const auto original = platform::io::ReadFile(File());

  const RunResult dump = Vantor("save dump");
  EXPECT_EQ(dump.exitCode, 0) << dump.output;
  EXPECT_EQ(Count(dump.output, "key " + std::to_string(c.key) + " holds"), c.dumpNotes ? 1 : 0)
      << dump.output;

  const RunResult run = PlayOneLevel();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto* resulted = Find(run, "levelResulted");
  ASSERT_NE(resulted, nullptr) << run.output;
  EXPECT_EQ((*resulted)["success"], true);
  // One message for the whole run, however often the value is needed.
  EXPECT_EQ(Count(run.output, "key " + std::to_string(c.key) + " holds"), 1) << run.output;

  ASSERT_THAT(Aside(), SizeIs(1));
  EXPECT_EQ(platform::io::ReadFile(Aside()[0]), original);
  const auto saved = Dump();
  // A bad index falls back to 0 and one win makes it 1. With another key at fault, the stored
  // index 1 is kept and becomes 2.
  EXPECT_EQ(saved["10000"], c.key == kLevelIndex ? 1 : 2) << "the default 0, then one win";
  EXPECT_EQ(saved["10001"], c.key == kCurrency ? 0 : 40) << "the fixture's starting amount";
  EXPECT_EQ(saved["10002"], "PlayerDefault");
  EXPECT_EQ(saved["1"], "keep me");
  EXPECT_EQ(saved["77"], -3);

  // The save has been repaired by now, so a second start has nothing to report and sets no further
  // file aside.
  const RunResult next = Vantor(Play("--frames 10"));
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(Count(next.output, " holds "), 0) << next.output;
  EXPECT_THAT(Aside(), SizeIs(1));
}

// Covers values of the wrong type, no value, negative indices and player names that cannot be
// used. PlayerUnknown is the one case the dump cannot notice, since telling needs the content's
// list of players.
INSTANTIATE_TEST_SUITE_P(
    Values, HostileSaves,
    ::testing::Values(
        HostileCase{"LevelIndexText", kLevelIndex, std::string("3"), true},
        HostileCase{"LevelIndexNull", kLevelIndex, std::monostate{}, true},
        HostileCase{"LevelIndexMinusOne", kLevelIndex, -1, true},
        HostileCase{"LevelIndexSmallest", kLevelIndex, std::numeric_limits<std::int32_t>::min(),
                    true},
        HostileCase{"CurrencyText", kCurrency, std::string("40"), true},
        HostileCase{"PlayerInteger", kPlayer, 7, true},
        HostileCase{"PlayerUnknown", kPlayer, std::string("NoSuchPlayer"), false},
        HostileCase{"PlayerNotAPlayer", kPlayer, std::string("Particles/RocketHit"), true},
        HostileCase{"PlayerClimbsOut", kPlayer, std::string("../settings/Physics"), true},
        HostileCase{"PlayerAbsolute", kPlayer, std::string("/etc/passwd"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveRun, WinningAtTheLargestLevelIndexKeepsIt) {
  // One more than this value does not fit in 32 bits, so the win has to leave it as it is. The
  // other keys are missing on purpose: that alone does not get a file set aside.
  WriteSave({{kLevelIndex, std::numeric_limits<std::int32_t>::max()}});
  const RunResult run = PlayOneLevel();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(Find(run, "levelResulted"), nullptr);
  EXPECT_EQ(Dump()["10000"], std::numeric_limits<std::int32_t>::max());
  EXPECT_THAT(Aside(), SizeIs(0));
}

// An entry at the save file's place that is no save the game can read.
struct EntryCase {
  const char* name;
  // Creates the entry at a path where nothing exists yet.
  std::function<void(const fs::path& file)> make;
  bool setAside;  // else it stays as it is
  const char* dumpSays;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class UnusableSaveFiles : public SaveRun, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(UnusableSaveFiles, NeverStopOrBlockTheGameNorGetSavedOver) {
  const EntryCase& c = GetParam();
  c.make(File());
  const RunResult dump = Vantor("save dump");
  EXPECT_EQ(dump.exitCode, 1);
  EXPECT_THAT(dump.output, HasSubstr(File().string()));
  EXPECT_THAT(dump.output, HasSubstr(c.dumpSays));
  // lstat describes the entry itself, whereas stat would follow the looping link and fail. The
  // inode number identifies the entry after the run.
  struct stat was {};
  ASSERT_EQ(::lstat(File().c_str(), &was), 0);

  // A game that blocked on the file would hang here until the test's time limit.
  const RunResult run =
      Vantor("--headless --content " + std::string(VANTOR_FIXTURE_CONTENT) +
             " --seconds 8 --start-level --advance --trace " + (dir / "trace.jsonl").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(Find(run, "levelResulted"), nullptr) << "play went on";
  // The problem is logged as a single error, and nothing else in the run may log one.
  EXPECT_EQ(Count(run.output, "[E]"), 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr(File().string()));
  if (c.setAside) {
    ASSERT_THAT(Aside(), SizeIs(1));
    struct stat aside {};
    ASSERT_EQ(::lstat(Aside()[0].c_str(), &aside), 0);
    // The same inode means that the entry was renamed and not copied; reading a FIFO to copy it
    // could block.
    EXPECT_EQ(aside.st_ino, was.st_ino);
    // One win from the default 0. The oversized file holds index 7, so reading it after all would
    // give 8.
    EXPECT_EQ(Dump()["10000"], 1);
  } else {
    EXPECT_THAT(Aside(), SizeIs(0));
    struct stat now {};
    ASSERT_EQ(::lstat(File().c_str(), &now), 0);
    // A save by renaming a new file into place would show here as another inode.
    EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
  }
}

// The link in LinkLoop points to its own name, so it can never be resolved. It is the one entry
// that stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnusableSaveFiles,
    ::testing::Values(
        EntryCase{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true,
                  "it is a FIFO, not a regular file; the game moves it aside"},
        EntryCase{"Directory", [](const fs::path& f) { fs::create_directory(f); }, true,
                  "it is a directory, not a regular file; the game moves it aside"},
        EntryCase{
            "Oversized",
            [](const fs::path& f) {
              // The file begins as a valid save and is then stretched to one byte over the limit,
              // so its size is what gets it refused.
              platform::io::WriteFileAtomically(f, platform::io::EncodeSaveMap({{kLevelIndex, 7}}));
              fs::resize_file(f, tarvo::Commons::Data::kMaxSaveFileBytes + 1);
            },
            true, "larger than 4194304 bytes; the game moves it aside"},
        EntryCase{"LinkLoop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, false,
                  "Too many levels of symbolic links); the game keeps progress in memory only "
                  "and does not save over this file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveRun, AFailedFinalSaveFailsAHeadlessRunAndIsLoggedInAWindowedOne) {
  // A regular file cannot contain a directory, so creating the data directory fails whatever
  // rights the user has.
  std::ofstream(dir / "file") << "in the way of the data directory";
  const fs::path data = dir / "file" / "data";
  const std::string file = (data / "playerData.dat").string();
  const RunResult headless = Vantor(Play("--frames 10"), data);
  EXPECT_EQ(headless.exitCode, 3) << headless.output;
  EXPECT_THAT(headless.output, HasSubstr("Progress was not saved to " + file));

  // Without --headless the same failure is logged but leaves the exit code at 0.
  const RunResult windowed =
      Vantor("--content " + std::string(VANTOR_FIXTURE_CONTENT) + " --frames 10", data);
  EXPECT_EQ(windowed.exitCode, 0) << windowed.output;
  EXPECT_THAT(windowed.output, HasSubstr("Progress could not be saved: cannot create a "
                                         "temporary file for '" +
                                         file + "'"));
}

TEST_F(SaveRun, StaleTemporaryFilesOfAnEarlierRunGoAtStartUpAndNothingElse) {
  WriteSave({{kLevelIndex, 1}});
  const auto data = dir / "data";
  // The name carries the id of the process that wrote it. A dead process's id marks the file as
  // left over.
  const std::string stale =
      "playerData.dat.tmp-" + std::to_string(platform::io::test::DeadProcessId()) + "-12";
  platform::io::WriteFileAtomically(data / stale, platform::io::EncodeSaveMap({}));
  // Near misses of that pattern: another base name, an extra ending, and an id that is no number.
  const std::vector<std::string> kept = {"notes.tmp-1-1", "playerData.dat.tmp-1-2.bak",
                                         "playerData.dat.tmp-x-1"};
  for (const auto& name : kept)
    std::ofstream(data / name) << "not a temporary file of a save";
  const RunResult run = Vantor(Play("--frames 10"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Removed " + (data / stale).string()));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data))
    names.push_back(e.path().filename().string());
  // Both lists are sorted because the directory's order is unspecified. Comparing them whole also
  // shows that the run left no temporary file of its own.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.push_back("playerData.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Dump()["10000"], 1);
}

}  // namespace
}  // namespace vantor::testing
