/*
 * Runs the level generator in-process and checks what it offers, what it refuses and what it
 * leaves on disk. Next() tries candidates for a seed and level number until one passes the check,
 * writing the reasons for rejections to the log that the tests search. The generator keeps a
 * scratch content folder for its own lifetime and remembers the levels it has offered. The last
 * test covers the command line that carries a job to a child process.
 */
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/checks/GeneratedLevels.h"
#include "platform/log/Log.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;

// Each test passes its own name, and the process id is added, so no two generators share a scratch
// folder that one of them would delete.
GeneratedLevelsOptions Options(const std::string& name) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  GeneratedLevelsOptions o;
  o.contentRoot = fs::path(VANTOR_SOURCE_DIR) / "assets";
  o.scratch = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  return o;
}

TEST(GeneratedLevels, AnOfferedLevelPassedTheCheckAndIsNeverOfferedTwice) {
  GeneratedLevels generated(Options("vantor-generated-twice"));
  std::ostringstream log;
  const auto first = generated.Next(5, 21, log);
  ASSERT_TRUE(first.has_value()) << log.str();
  EXPECT_TRUE(first->check.errors.empty());
  EXPECT_EQ(first->check.result, "completed");
  EXPECT_EQ(first->check.neverSteer, "failed");
  // The check counts levels from zero, so number 21 has index 20.
  EXPECT_EQ(first->check.index, 20);
  EXPECT_EQ(first->built.scene, "Level_21");

  // The same player asking for the same level again in one run gets another one, and the log
  // says why the first candidate went.
  const auto again = generated.Next(5, 21, log);
  ASSERT_TRUE(again.has_value()) << log.str();
  EXPECT_NE(again->built.sceneText, first->built.sceneText);
  // The second search meets the first level again and rejects it as a repeat, so it needs more
  // tries to reach an offer.
  EXPECT_GT(again->tries, first->tries);
  EXPECT_NE(log.str().find("the same as a level offered before"), std::string::npos) << log.str();
}

TEST(GeneratedLevels, ACurveNoLevelCanMeetRejectsEveryTryAndSaysSo) {
  auto options = Options("vantor-generated-impossible");
  options.maxTries = 3;
  // Start and ceiling are equal, so the curve is flat and asks for 20 at level 30 as at any other.
  options.curve.start = options.curve.ceiling = 20.0;  // beyond the difficulty scale
  options.curve.band = 0.1;
  GeneratedLevels generated(options);
  std::ostringstream log;
  EXPECT_FALSE(generated.Next(1, 30, log).has_value());
  for (const char* candidate : {"candidate 0", "candidate 1", "candidate 2"})
    EXPECT_NE(log.str().find(candidate), std::string::npos) << log.str();
  // Candidates are numbered from 0, so three tries end with candidate 2.
  EXPECT_EQ(log.str().find("candidate 3"), std::string::npos);
}

TEST(GeneratedLevels, TheScratchContentGoesWithTheGenerator) {
  const auto options = Options("vantor-generated-scratch");
  {
    GeneratedLevels generated(options);
    // The constructor alone fills the scratch folder, with the main scene but not the game's own
    // levels.
    EXPECT_TRUE(fs::is_regular_file(options.scratch / "scenes" / "Main.json"));
    EXPECT_FALSE(fs::exists(options.scratch / "scenes" / "Level_4.json"));
  }
  EXPECT_FALSE(fs::exists(options.scratch));
}

TEST(GeneratedLevels, AJobsCommandLineReadsBackAsTheJobAndNoOtherDoes) {
  // The seed is 2^64 - 1, the largest 64-bit value, which a signed or narrower parse would lose.
  const GeneratedLevelJob job{"/assets", 18446744073709551615ull, 21, "/data/GeneratedLevels/9"};
  const auto args = job.Arguments();
  const auto read = GeneratedLevelJob::Parse(args);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->contentRoot, job.contentRoot);
  EXPECT_EQ(read->seed, job.seed);
  EXPECT_EQ(read->number, job.number);
  EXPECT_EQ(read->dir, job.dir);
  // Each pair is a position in the argument list and a bad text for it. One argument is spoiled at
  // a time, so a refusal is due to that one; 99999999999, for example, does not fit in 32 bits.
  const std::vector<std::pair<std::size_t, std::string>> spoiled = {
      {6, "-1"}, {6, "7x"}, {8, "0"}, {8, "99999999999"}, {4, "2"}, {0, "check"}};
  for (const auto& [at, text] : spoiled) {
    auto bad = args;
    bad[at] = text;
    EXPECT_FALSE(GeneratedLevelJob::Parse(bad).has_value()) << at << " = " << text;
  }
  EXPECT_FALSE(GeneratedLevelJob::Parse({args.begin(), args.end() - 1}).has_value());
}

}  // namespace
}  // namespace vantor::app
