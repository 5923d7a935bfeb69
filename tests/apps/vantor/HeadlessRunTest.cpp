/*
 * Plays the fixture's content in whole runs of the game and checks what a run leaves behind: exit
 * code, printed text, trace events and save data. Vantor starts a run from its switches and
 * returns all of these but the save, which a further call with "save dump" prints as JSON. Find
 * then picks an event out of the trace by name and occurrence. Runs within one test share the data
 * directory, so a later run picks up the progress of an earlier one unless the test empties it.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

TEST_F(HeadlessRun, PlaysTheLevelCycleAndSavesTheRaisedIndex) {
  const RunResult run = Vantor(Play("--seconds 10 --start-level --advance"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  constexpr double frame = 1.0 / 60.0;

  // Occurrences count from 0 and an absent event gives null, so the pointers are asserted before
  // they are dereferenced.
  const auto* init = Find(run, "sceneLoaded", 0);
  const auto* main = Find(run, "sceneLoaded", 1);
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
  const auto* nextStarted = Find(run, "levelStarted", 1);
  ASSERT_TRUE(next && nextStarted);
  EXPECT_EQ((*next)["level"], 1);
  EXPECT_EQ((*nextStarted)["level"], 1);
  // Loads 0 and 1 are Init and Main and load 2 belongs to the first level, so load 3 is the second
  // level's scene.
  EXPECT_EQ(Find(run, "sceneLoaded", 3)->at("scene"), "Level_B");

  const RunResult dump = Vantor("save dump");
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  const auto saved = nlohmann::json::parse(dump.out);
  EXPECT_EQ(saved["10000"], 1);
  EXPECT_EQ(saved["10002"], "PlayerDefault");
}

TEST_F(HeadlessRun, TheSameRunRepeatsExactly) {
  const RunResult first = Vantor(Play("--seconds 12 --start-level --advance"));
  // Without this the second run would resume at the saved index 1 and its trace would differ from
  // the start.
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "data");
  const RunResult second = Vantor(Play("--seconds 12 --start-level --advance"));
  ASSERT_EQ(first.exitCode, 0);
  // Two empty traces would compare equal too.
  ASSERT_GT(first.trace.size(), 20u);
  // Generated timer ids too: their dates follow the run's virtual clock.
  EXPECT_EQ(first.trace, second.trace);
}

TEST_F(HeadlessRun, ResumesAtTheSavedLevel) {
  ASSERT_EQ(Vantor(Play("--seconds 10 --start-level --advance")).exitCode, 0);
  const RunResult second = Vantor(Play("--seconds 3"));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const auto* created = Find(second, "levelCreated");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ((*created)["level"], 1);
  EXPECT_EQ(Find(second, "levelStarted"), nullptr) << "without a start press the level waits";
}

TEST_F(HeadlessRun, MissingLevelSceneStopsWithAClearError) {
  const RunResult run = Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  // The test has copied nothing to the content directory yet, so this run has to fail as well.
  EXPECT_NE(run.exitCode, 0);
  fs::create_directories(dir / "content");
  fs::copy(VANTOR_FIXTURE_CONTENT, dir / "content", fs::copy_options::recursive);
  fs::remove(dir / "content" / "scenes" / "Level_A.json");
  const RunResult missing =
      Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("scene 'Level_A' does not exist"), std::string::npos)
      << missing.output;
}

TEST_F(HeadlessRun, InvalidSettingsStopStartUpNamingTheParameter) {
  fs::copy(VANTOR_FIXTURE_CONTENT, dir / "content", fs::copy_options::recursive);
  // Replaces the copied settings with a delay of -1. The temporary stream closes at the end of the
  // statement, so the file is complete before the run reads it.
  std::ofstream(dir / "content" / "settings" / "LevelSystemParameters.json") << R"({
    "type": "tarvo.Commons.Levels.LevelSystemParameters",
    "fields": {"levelSuccessSignalDelay": -1, "levelWorldParameters": "LevelWorldParameters"}})";
  const RunResult run = Vantor("--headless --seconds 5 --content " + (dir / "content").string());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("Value less than 0 (Parameter "
                            "'LevelSystemParameters.LevelSuccessSignalDelay')"),
            std::string::npos)
      << run.output;
}

TEST_F(HeadlessRun, CorruptSaveIsMovedAsideAndPlayGoesOn) {
  std::ofstream(dir / "data" / "playerData.dat") << "not a save file";
  // The dump reports the bad file but leaves it in place, so the run below still finds it to move.
  const RunResult dumpBad = Vantor("save dump");
  EXPECT_EQ(dumpBad.exitCode, 1);
  EXPECT_NE(dumpBad.output.find("playerData.dat"), std::string::npos) << dumpBad.output;
  const RunResult run = Vantor(Play("--frames 10"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("is corrupt"), std::string::npos) << run.output;
  // Just the prefix is matched; the end of the name is left open.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir / "data"))
    aside += e.path().filename().string().starts_with("playerData.dat.corrupt-") ? 1 : 0;
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(Vantor("save dump").exitCode, 0);
}

}  // namespace
}  // namespace vantor::testing
