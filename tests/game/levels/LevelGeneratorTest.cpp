#include "game/levels/LevelGenerator.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/levels/LevelBuilder.h"

namespace tarvo::Vantor::Levels {
namespace {

TEST(LevelGenerator, TheSameSeedAndNumberGiveTheSameLevelAndOthersDiffer) {
  const std::string a = LevelDescriptionText(GenerateLevel(7, 25));
  EXPECT_EQ(LevelDescriptionText(GenerateLevel(7, 25)), a);
  std::set<std::string> seen{a};
  for (const auto& [seed, number, attempt] :
       {std::tuple{8, 25, 0}, std::tuple{7, 26, 0}, std::tuple{7, 25, 1}})
    EXPECT_TRUE(seen.insert(LevelDescriptionText(GenerateLevel(seed, number, attempt))).second)
        << seed << " " << number << " " << attempt;
}

// What the level check later plays must at least be a level: it builds, its first obstacle
// stands on the middle line before any rocket, and rockets come before the first of its zones.
TEST(LevelGenerator, EveryCandidateBuildsAndLosesToAFingerThatNeverSteers) {
  for (int number = 21; number < 61; ++number) {
    const LevelDescription d = GenerateLevel(3, number);
    SCOPED_TRACE(d.file);
    const LevelDescription again = ParseLevelDescription(LevelDescriptionText(d), d.file);
    ASSERT_NO_THROW(BuildLevel(again));
    ASSERT_FALSE(d.objects.empty());
    EXPECT_EQ(d.objects.front().kind, "stone");
    EXPECT_EQ(d.objects.front().side, 0.0);
    int zones = 0, rocketsBeforeFirstZone = 0;
    for (const auto& o : d.objects) {
      if (o.kind == "attackZone") ++zones;
      if (o.kind == "rocket" && zones == 0) rocketsBeforeFirstZone += o.count;
    }
    EXPECT_GE(zones, 2);
    EXPECT_GT(rocketsBeforeFirstZone, 0);
  }
}

TEST(DifficultyCurve, RisesFromTheLastHandMadeLevelAndFlattensBelowItsCeiling) {
  const DifficultyCurve curve;
  EXPECT_NEAR(curve.At(21), curve.start, 0.05);
  double previous = curve.At(21);
  for (int n = 22; n < 2000; n += 7) {
    EXPECT_GE(curve.At(n), previous);
    EXPECT_LE(curve.At(n), curve.ceiling);
    previous = curve.At(n);
  }
  EXPECT_GT(curve.At(200), curve.ceiling - 0.02);
}

}  // namespace
}  // namespace tarvo::Vantor::Levels
