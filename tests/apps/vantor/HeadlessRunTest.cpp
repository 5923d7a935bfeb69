/*
 * Runs the game executable on a small fixture content and checks the level cycle, saving and
 * resuming, and how it stops on bad input. Most tests build arguments with Play, run them through
 * Vantor and look up events in the trace with Find, whose index counts from zero. The data
 * directory lasts for a whole test, so a second run resumes from the first unless the test clears
 * it. Exit codes matter: the tests tell 1, for a scene or save that cannot be loaded, from 2, for
 * bad settings, options, scripts or output.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

// Follows one level from creation to result, then the next one, and compares trace times to
// confirm the configured delays.
TEST_F(HeadlessRun, PlaysTheLevelCycleAndSavesTheRaisedIndex) {
  const RunResult run = Vantor(Play("--seconds 10 --start-level --advance"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // One step at 60 frames a second, about 0.0167 s. An event can land one frame late, so 2.0 s may
  // show as 2.0167 s; the extra 1e-9 absorbs rounding.
  constexpr double frame = 1.0 / 60.0;

  const auto* init = Find(run, "sceneLoaded", 0);
  const auto* main = Find(run, "sceneLoaded", 1);
  // Find returns null when there is no such event, so the pointers are checked before they are
  // read.
  ASSERT_TRUE(init && main);
  EXPECT_EQ((*init)["scene"], "Init");
  EXPECT_EQ((*main)["scene"], "Main");
  // 2 s after the initial scene opened; the load arrives the frame after it was asked for.
  EXPECT_NEAR((*main)["time"].get<double>() - (*init)["time"].get<double>(), 2.0, frame + 1e-9);

  const auto* created = Find(run, "levelCreated");
  const auto* started = Find(run, "levelStarted");
  const auto* completed = Find(run, "playerCompleted");
  const auto* resulting = Find(run, "levelResulting");
  const auto* resulted = Find(run, "levelResulted");
  ASSERT_TRUE(created && started && completed && resulting && resulted);
  EXPECT_EQ((*created)["level"], 0);
  EXPECT_EQ((*resulted)["level"], 0);
  EXPECT_EQ((*resulted)["success"], true);
  // The fixture's success delay is 1.5 s of real time.
  EXPECT_NEAR((*resulted)["time"].get<double>() - (*completed)["time"].get<double>(), 1.5,
              frame + 1e-9);

  // The next level is set up with the raised index and starts by itself.
  const auto* next = Find(run, "levelCreated", 1);
  // Index 1 is the second start. No second start press is scripted here, so --advance has to carry
  // the game on.
  const auto* nextStarted = Find(run, "levelStarted", 1);
  ASSERT_TRUE(next && nextStarted);
  EXPECT_EQ((*next)["level"], 1);
  EXPECT_EQ((*nextStarted)["level"], 1);
  // The fourth scene load, counted from 0, is the second level's scene.
  EXPECT_EQ(Find(run, "sceneLoaded", 3)->at("scene"), "Level_B");

  const RunResult dump = Vantor("save dump");
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  const auto saved = nlohmann::json::parse(dump.out);
  // One level was won and the next was not, so the index has gone from 0 to 1.
  EXPECT_EQ(saved["10000"], 1);
  EXPECT_EQ(saved["10002"], "PlayerDefault");
}

TEST_F(HeadlessRun, TheSameRunRepeatsExactly) {
  const RunResult first = Vantor(Play("--seconds 12 --start-level --advance"));
  // The first run raised the saved level, and a second one resuming there would give a different
  // trace.
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "data");
  const RunResult second = Vantor(Play("--seconds 12 --start-level --advance"));
  ASSERT_EQ(first.exitCode, 0);
  // Makes sure there is something to compare, since two empty traces would be equal.
  ASSERT_GT(first.trace.size(), 20u);
  // Generated timer ids too: their dates follow the run's virtual clock.
  EXPECT_EQ(first.trace, second.trace);
}

TEST_F(HeadlessRun, ResumesAtTheSavedLevel) {
  // This run is here for its save: it leaves the level index at 1.
  ASSERT_EQ(Vantor(Play("--seconds 10 --start-level --advance")).exitCode, 0);
  // No --start-level this time, so the level is created but must not start.
  const RunResult second = Vantor(Play("--seconds 3"));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const auto* created = Find(second, "levelCreated");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ((*created)["level"], 1);
  EXPECT_EQ(Find(second, "levelStarted"), nullptr) << "without a start press the level waits";
}

TEST_F(HeadlessRun, MissingLevelSceneStopsWithAClearError) {
  // The content directory does not exist yet, so this first run covers content that is missing
  // altogether.
  const RunResult run = Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  EXPECT_NE(run.exitCode, 0);
  fs::create_directories(dir / "content");
  fs::copy(VANTOR_FIXTURE_CONTENT, dir / "content", fs::copy_options::recursive);
  // Takes out the first level's scene alone, so the settings still load and the error must name
  // the scene.
  fs::remove(dir / "content" / "scenes" / "Level_A.json");
  const RunResult missing =
      Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("scene 'Level_A' does not exist"), std::string::npos)
      << missing.output;
}

TEST_F(HeadlessRun, InvalidSettingsStopStartUpNamingTheParameter) {
  fs::copy(VANTOR_FIXTURE_CONTENT, dir / "content", fs::copy_options::recursive);
  // Opening the file for writing empties it, so the settings are replaced as a whole. The one bad
  // value is the delay of -1.
  std::ofstream(dir / "content" / "settings" / "LevelSystemParameters.json") << R"({
    "type": "tarvo.Commons.Levels.LevelSystemParameters",
    "fields": {"levelSuccessSignalDelay": -1, "levelWorldParameters": "LevelWorldParameters"}})";
  const RunResult run = Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  // Bad settings give 2, while the missing scene in the test before gives 1.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("Value less than 0 (Parameter "
                            "'LevelSystemParameters.LevelSuccessSignalDelay')"),
            std::string::npos)
      << run.output;
}

TEST_F(HeadlessRun, CorruptSaveIsMovedAsideAndPlayGoesOn) {
  // Text in place of the binary save, so decoding must fail.
  std::ofstream(dir / "data" / "playerData.dat") << "not a save file";
  // The dump has to come before the game run, which moves the corrupt file away.
  const RunResult dumpBad = Vantor("save dump");
  EXPECT_EQ(dumpBad.exitCode, 1);
  EXPECT_NE(dumpBad.output.find("playerData.dat"), std::string::npos) << dumpBad.output;
  const RunResult run = Vantor(Play("--frames 10"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("is corrupt"), std::string::npos) << run.output;
  // Exactly one file set aside: the game run kept the bad save under a new name, and the dump
  // before it did not add another.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir / "data"))
    aside += e.path().filename().string().starts_with("playerData.dat.corrupt-") ? 1 : 0;
  EXPECT_EQ(aside, 1);
  // The same command that failed above now succeeds, so the bad file no longer stands in the way.
  EXPECT_EQ(Vantor("save dump").exitCode, 0);
}

// Command lines whose input or output cannot serve: each ends at once with a message naming the
// option or the file and why, and the documented exit code 2, and leaves the save alone.
struct BadRunCase {
  // Becomes part of the test's name, so it must be unique and hold just letters and digits.
  const char* name;
  // A function and not a string, because the scratch directory is not known when the table is
  // built. It can also prepare files there, as the FIFO case does.
  std::function<std::string(const fs::path& dir)> args;  // after the headless run's own
  // A part of the message, searched for in the standard output and the error stream together.
  const char* says;
};

// GoogleTest finds this by its name and argument type and prints the case by its name instead of
// its raw bytes.
void PrintTo(const BadRunCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins the scratch directory of HeadlessRun to the parameter that TEST_P hands out through
// GetParam.
class BadRuns : public HeadlessRun, public ::testing::WithParamInterface<BadRunCase> {};

TEST_P(BadRuns, StopWithAMessageAndExitCode2) {
  const std::string base = "--headless --content " + std::string(VANTOR_FIXTURE_CONTENT) + " ";
  // VantorAsGiven adds no --data-dir, so the cases bring their own. Otherwise the one with an
  // empty name could not be tried.
  const RunResult run = VantorAsGiven(base + GetParam().args(dir));
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
  // The C++ runtime prints these words when an exception is not caught, so a crash that happens to
  // mention the right file does not pass.
  EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "data" / "playerData.dat")) << "no level had a result";
}

// Starts with a space so that it can be joined straight to the arguments before it.
std::string DataDir(const fs::path& dir) {
  return " --data-dir " + (dir / "data").string();
}

// Some cases lean on the system: writes to /dev/full fail for lack of space and /dev/zero has no
// end. The number 99999999999999999999 does not fit in 64 bits, whose largest value is about
// 1.8e19, and 1e999 does not fit in a double. The quotes '' pass through the shell and become an
// empty argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRuns,
    ::testing::Values(
        BadRunCase{
            "TraceIntoADirectory",
            [](const fs::path& d) { return "--frames 5 --trace " + d.string() + DataDir(d); },
            "Is a directory"},
        BadRunCase{"TraceIntoAMissingFolder",
                   [](const fs::path& d) {
                     // The folder "no" is not created, so opening the trace in it must fail.
                     return "--frames 5 --trace " + (d / "no" / "t.jsonl").string() + DataDir(d);
                   },
                   "No such file or directory"},
        BadRunCase{"TraceOnAFullDisk",
                   [](const fs::path& d) { return "--frames 30 --trace /dev/full" + DataDir(d); },
                   "the trace cannot be written: cannot write '/dev/full': No space left"},
        BadRunCase{"ScriptFromAFifo",
                   [](const fs::path& d) {
                     // Made when the case runs, after the fixture has cleared its directory. With
                     // no writer on the FIFO, a program that simply opened it would wait forever.
                     const fs::path fifo = d / "script.fifo";
                     EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                     return "--frames 5 --script " + fifo.string() + DataDir(d);
                   },
                   "it is a FIFO, not a regular file"},
        BadRunCase{"ScriptFromAnEndlessDevice",
                   [](const fs::path& d) { return "--frames 5 --script /dev/zero" + DataDir(d); },
                   "it is a character device, not a regular file"},
        BadRunCase{
            "ScriptFromADirectory",
            [](const fs::path& d) { return "--frames 5 --script " + d.string() + DataDir(d); },
            "it is a directory, not a regular file"},
        BadRunCase{"SecondsNan", [](const fs::path& d) { return "--seconds nan" + DataDir(d); },
                   "--seconds: 'nan' is not a finite number of seconds"},
        BadRunCase{"SecondsInfinite",
                   [](const fs::path& d) { return "--seconds 1e999" + DataDir(d); },
                   "'1e999' is not a finite number"},
        BadRunCase{"AtNan",
                   [](const fs::path& d) {
                     // The capture path is a usable one, so the time given to --at is the one
                     // thing wrong.
                     return "--capture " + (d / "f.png").string() + " --at nan" + DataDir(d);
                   },
                   "--at: 'nan' is not a finite number of seconds"},
        BadRunCase{"FramesOverflow",
                   [](const fs::path& d) { return "--frames 99999999999999999999" + DataDir(d); },
                   "'99999999999999999999' is out of range"},
        BadRunCase{"PauseEveryZero",
                   [](const fs::path& d) { return "--frames 5 --pause-every 0" + DataDir(d); },
                   "--pause-every: '0' is out of range (1 to"},
        BadRunCase{"FramesNotANumber",
                   [](const fs::path& d) { return "--frames 12abc" + DataDir(d); },
                   "'12abc' is not a whole number"},
        BadRunCase{"EmptyDataDir", [](const fs::path&) { return "--frames 5 --data-dir ''"; },
                   "--data-dir: an empty name; name a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessRun, OutputThatCannotReachTheStandardOutputIsNoSuccess) {
  // A short run first, so that the dump has a save to print and fails at writing, not at reading.
  ASSERT_EQ(Vantor(Play("--frames 5")).exitCode, 0);
  const fs::path err = dir / "err.txt";
  // Builds its own command because VantorAsGiven sends the standard output to a file, and here it
  // must go to a device that refuses writes.
  const int status = std::system((std::string(VANTOR_EXE) + " save dump --data-dir " +
                                  (dir / "data").string() + " >/dev/full 2>" + err.string())
                                     .c_str());
  // The exit status has a meaning only if the process ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(err);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(said.find("vantor: cannot write the standard output: No space left on device"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace vantor::testing
