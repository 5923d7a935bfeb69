#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "tests/apps/vantor/HeadlessRun.h"
#include "tests/apps/vantor/KillAfterTrace.h"

namespace vantor::testing {
namespace {

// Ends the game with SIGKILL right after it has announced its `pauses`-th pause, that is inside
// the save that pause makes. False when the game ended by itself first.
bool KillDuringSave(const std::vector<std::string>& args, int pauses) {
  return KillAfterTraceLines(
      args,
      [](const std::string& line) {
        return line.find(R"("event":"applicationPause")") != std::string::npos &&
               line.find(R"("paused":true)") != std::string::npos;
      },
      pauses);
}

int KillCount() {
  // A longer soak: VANTOR_KILL_RUNS=1000.
  if (const char* runs = std::getenv("VANTOR_KILL_RUNS")) return std::atoi(runs);
  return 20;
}

TEST_F(HeadlessRun, KillsDuringSavesNeverCorruptOrLoseProgressNorLeaveTemporaryFiles) {
  const fs::path data = dir / "data", file = data / "playerData.dat";
  const std::vector<std::string> args = {
      VANTOR_EXE,      "--headless", "--content", VANTOR_FIXTURE_CONTENT, "--data-dir",
      data.string(),   "--seconds",  "100000",    "--start-level",        "--advance",
      "--pause-every", "1",          "--trace",   "/dev/stdout"};
  std::string names;
  auto temporaryFiles = [&] {
    int n = 0;
    names.clear();
    for (const auto& e : fs::directory_iterator(data))
      if (platform::io::TemporaryFileOwner(file, e.path().filename().string())) {
        ++n;
        names += " " + e.path().filename().string();
      }
    return n;
  };
  // The same kill points every run; a level is won about 390 pauses after a start.
  std::mt19937 random(1507);
  std::uniform_int_distribution<int> pauses(1, 450);
  int highest = -1, leftBehind = 0;
  bool saved = false;
  const int runs = KillCount();
  for (int run = 0; run < runs; ++run) {
    const int at = pauses(random);
    ASSERT_TRUE(KillDuringSave(args, at)) << "run " << run << " ended before pause " << at;
    if (!fs::exists(file)) {
      EXPECT_FALSE(saved) << "run " << run << ": the save file is gone";
      continue;
    }
    saved = true;
    platform::io::SaveMap map;
    ASSERT_NO_THROW(map = platform::io::DecodeSaveMap(platform::io::ReadFile(file)))
        << "run " << run << " killed at pause " << at;
    // Saves made before the level system first read the index hold none: it is then 0.
    const int index = map.contains(10000) ? std::get<std::int32_t>(map.at(10000)) : 0;
    EXPECT_GE(index, highest) << "run " << run << ": the level index went back";
    highest = std::max(highest, index);
    // What the previous kill left went at this start; at most this kill's own remains.
    const int temps = temporaryFiles();
    EXPECT_LE(temps, 1) << "run " << run << ":" << names;
    leftBehind += temps;
  }
  EXPECT_GE(highest, 1) << "the runs won levels";
  const RunResult last = Vantor(Play("--frames 5"));
  ASSERT_EQ(last.exitCode, 0) << last.output;
  EXPECT_EQ(temporaryFiles(), 0);
  EXPECT_EQ(Vantor("save dump").exitCode, 0);
  RecordProperty("kills", runs);
  RecordProperty("temporaryFilesLeftByKills", leftBehind);
  RecordProperty("highestLevelIndex", highest);
}

TEST_F(HeadlessRun, AKillLosesAtMostTheLevelBeingPlayed) {
  // Without pauses: only the wins themselves can have saved the progress.
  const fs::path data = dir / "data";
  constexpr int kWon = 11;
  ASSERT_TRUE(KillAfterTraceLines(
      {VANTOR_EXE, "--headless", "--content", VANTOR_FIXTURE_CONTENT, "--data-dir", data.string(),
       "--seconds", "100000", "--start-level", "--advance", "--trace", "/dev/stdout"},
      [](const std::string& line) {
        return line.find(R"("event":"levelCreated")") != std::string::npos;
      },
      kWon + 1))
      << "the run ended by itself";
  // Every fixture level is won; the kill was sent once the twelfth was set up. On a busy machine
  // the game may win another before the kill lands, never fewer than the eleven seen.
  ASSERT_TRUE(fs::exists(data / "playerData.dat")) << "no progress reached the disk";
  const auto map = platform::io::DecodeSaveMap(platform::io::ReadFile(data / "playerData.dat"));
  EXPECT_GE(std::get<std::int32_t>(map.at(10000)), kWon);
}

}  // namespace
}  // namespace vantor::testing
