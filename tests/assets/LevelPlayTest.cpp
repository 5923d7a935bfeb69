/*
 * Rides whole levels through PlayLevel and checks how each run ended and what was counted on the
 * way. The parameterised tests take each level twice, once with a finger steered along the
 * described route and once with a script of input events, while the plain tests cover rides
 * without steering and repeated rides. Tests of a single ride look at the error text first,
 * because a run that stopped early leaves the remaining results incomplete.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/assets/GameRun.h"

namespace tarvo::Vantor::testing {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += "  " + line + "\n";
  return out;
}

// What each of the first four levels is there to teach, seen in a run along its route.
struct LevelCase {
  int index;
  std::string scene;
  // A lower bound, except that 0 demands that no rocket is collected at all.
  int minRocketsCollected;
  // An exact count of entries; 0 also demands that no rocket is launched.
  int attackZones;
  int minRocketsLaunched;
  // GoogleTest finds this by argument-dependent lookup and shows the scene name as the parameter's
  // value.
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.scene; }
};

class LevelPlayTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelPlayTest, TheDesignedRouteCompletesTheLevel) {
  const LevelCase& c = GetParam();
  const LevelRun run = PlayLevel(c.index, DescribedRoute(c.scene));
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.scene, c.scene);
  // A run that reaches PlayLevel's limit of 180 s of game time has neither completed nor failed
  // and carries no error, so it is caught here.
  EXPECT_TRUE(run.completed) << "the ride ended at " << run.distance << " m:\n" << Joined(run.log);
  EXPECT_FALSE(run.failed);
  EXPECT_GE(run.rocketsCollected, c.minRocketsCollected);
  // With a minimum of 0 the check above accepts every count, so the exact value is tested
  // separately.
  if (c.minRocketsCollected == 0) {
    EXPECT_EQ(run.rocketsCollected, 0);
  }
  EXPECT_EQ(run.attackZoneEntries, c.attackZones);
  EXPECT_GE(run.rocketsLaunched, c.minRocketsLaunched);
  if (c.attackZones == 0) {
    EXPECT_EQ(run.rocketsLaunched, 0) << "rockets launch only in attack zones";
  }
}

// The scene name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(FirstFour, LevelPlayTest,
                         ::testing::Values(LevelCase{0, "Level_1", 0, 0, 0},  // ride and steer
                                           LevelCase{1, "Level_2", 10, 0,
                                                     0},  // collect rockets, smash through
                                           LevelCase{2, "Level_3", 6, 1, 3},    // an attack zone
                                           LevelCase{3, "Level_4", 15, 2, 8}),  // the full level
                         [](const auto& info) { return info.param.scene; });

// The scripts are what `vantor --script` plays: a finger's events by game time from the start
// of a run that begins at this level.
fs::path Script(const std::string& name) {
  return fs::path(VANTOR_SOURCE_DIR) / "tests" / "assets" / "scripts" / (name + ".jsonl");
}

TEST_P(LevelPlayTest, AHandWrittenScriptCompletesTheLevel) {
  const LevelRun run = PlayLevelScript(GetParam().index, Script(GetParam().scene));
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.completed) << "the ride ended at " << run.distance << " m:\n" << Joined(run.log);
}

TEST(LevelPlay, AScriptThatNeverSteersLosesTheFirstLevel) {
  const LevelRun run = PlayLevelScript(0, Script("NeverSteer"));
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.failed) << Joined(run.log);
}

// With an empty route the finger goes down once, and later polls return before any drag.
TEST(LevelPlay, ARiderWhoNeverSteersHitsTheFirstStoneOfTheFirstLevel) {
  const LevelRun run = PlayLevel(0, std::vector<RouteStep>{});
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.failed) << Joined(run.log);
  EXPECT_FALSE(run.completed);
  EXPECT_LT(run.distance, 30.0f);
}

// Each run seeds the random numbers with 1 and uses a virtual clock. The log lines hold times and
// distances, so a drift that shows in their printed digits fails the comparison.
TEST(LevelPlay, TheSameRideRepeatsExactly) {
  const LevelRun first = PlayLevel(3, DescribedRoute("Level_4"));
  const LevelRun second = PlayLevel(3, DescribedRoute("Level_4"));
  EXPECT_EQ(first.log, second.log);
  EXPECT_EQ(first.seconds, second.seconds);
}

}  // namespace
}  // namespace tarvo::Vantor::testing
