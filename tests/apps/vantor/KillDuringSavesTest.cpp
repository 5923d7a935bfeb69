#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

namespace vantor::testing {
namespace {

// Starts the game with its trace on a pipe and ends it with SIGKILL right after it has
// announced its `pauses`-th pause, that is inside the save that pause makes. Returns false
// when the game ended by itself first.
bool KillDuringSave(const std::vector<std::string>& args, int pauses) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return false;
  }
  FILE* trace = ::fdopen(pipeEnds[0], "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  int seen = 0;
  while (seen<pauses&& ::getline(&line, &capacity, trace)> 0) {
    const std::string text(line);
    if (text.find(R"("event":"applicationPause")") != std::string::npos &&
        text.find(R"("paused":true)") != std::string::npos)
      ++seen;
  }
  ::kill(pid, SIGKILL);
  std::free(line);
  std::fclose(trace);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return seen == pauses && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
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

}  // namespace
}  // namespace vantor::testing
