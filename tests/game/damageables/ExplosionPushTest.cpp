/*
 * Checks the random draws, the push direction built from them, and the push itself on a real body.
 * The direction tests predict a random result: they seed, draw once themselves, seed again with
 * the same number and call the function, which must then get the same draw. This rests on the
 * random state shared through MathUtility, so the order of seeding and drawing matters. Only the
 * last test needs a scene, for its physics step.
 */
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "commons/utility/MathUtility.h"
#include "game/damageables/ExplosionPush.h"
#include "game/damageables/ObstacleRandom.h"
#include "platform/core/MathUtil.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using Commons::Utility::MathUtility;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct PushCase {
  std::string name;
  friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
  glm::vec3 body;
  glm::vec3 explosion;
  glm::vec3 away;  // the normalised offset the upward share replaces the height of
};

class PushDirectionTest : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushDirectionTest, KeepsTheBodysHeightIgnoresTheBlastsAndTiltsUpByOneDraw) {
  const PushCase& c = GetParam();
  for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
    MathUtility::Seed(seed);
    const float upward = RandomRange(0.3f, 1.0f);
    // AcrossTheGround, traced: the blast's height of 10 is ignored, (3, 0, 4) has length 5 and
    // gives (0.6, 0, 0.8), then y becomes the draw and the result is scaled back to length 1.
    const glm::vec3 expected = glm::normalize(glm::vec3(c.away.x, upward, c.away.z));
    MathUtility::Seed(seed);
    const glm::vec3 d = ExplosionPushDirection(c.body, c.explosion);
    ExpectNear(d, expected, 1e-5f, "seed " + std::to_string(seed));
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
  }
}

// StraightBelow has an offset pointing down, but a draw of at least 0.3 replaces its y, so the
// push still goes up. OnTheBlast has no offset at all, which must count as zero and not turn into
// NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushDirectionTest,
    ::testing::Values(
        PushCase{"StraightAboveGoesStraightUp", {2, 5, -1}, {2, 1, -1}, {0, 1, 0}},
        PushCase{"StraightBelowGoesStraightUp", {2, -3, -1}, {2, 1, -1}, {0, -1, 0}},
        PushCase{"OnTheBlastGoesStraightUp", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        PushCase{"AcrossTheGround", {3, 0, 4}, {0, 10, 0}, {0.6f, 0, 0.8f}},
        // The body's own height stays in the offset, so it shortens the sideways share.
        PushCase{"RaisedBody", {1, 2, 0}, {0, 5, 0}, {1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f), 0}},
        PushCase{"BehindAndLeft", {-4, 0, -3}, {0, 0, 0}, {-0.8f, 0, -0.6f}}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });

TEST(PushOffsetTest, FullOffsetVariantUsesTheHeightDifference) {
  MathUtility::Seed(5);
  const float upward = RandomRange(0.3f, 1.0f);
  MathUtility::Seed(5);
  // (1, -2, 0) normalised keeps a sideways share of 1/sqrt(5).
  const glm::vec3 d = PushDirectionFromOffset(glm::vec3(1, 2, 0) - glm::vec3(0, 4, 0));
  ExpectNear(d, glm::normalize(glm::vec3(1 / std::sqrt(5.0f), upward, 0)), 1e-5f, "d");
}

TEST(ObstacleRandomTest, DrawsStayInTheirRangeAndRepeatWithTheSeed) {
  MathUtility::Seed(42);
  float first[8];
  for (float& f : first) {
    f = RandomRange(-2.0f, 3.0f);
    EXPECT_GE(f, -2.0f);
    EXPECT_LE(f, 3.0f);
  }
  MathUtility::Seed(42);
  // Exact float equality is meant: the same seed must repeat the same values in the same order.
  for (float f : first)
    EXPECT_EQ(RandomRange(-2.0f, 3.0f), f);
  EXPECT_EQ(RandomRange(0.7f, 0.7f), 0.7f);
}

TEST(ObstacleRandomTest, SphereDirectionsAreUnitAndSpreadOverBothHemispheres) {
  MathUtility::Seed(7);
  glm::vec3 sum(0.0f);
  int up = 0;
  constexpr int kDraws = 2000;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec3 d = RandomOnUnitSphere();
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    sum += d;
    up += d.y > 0.0f ? 1 : 0;
  }
  // The mean of 2000 random unit vectors has a length of roughly 1/sqrt(2000), about 0.02, well
  // under 0.1. About 1000 should point up, against limits of 800 and 1200, and the fixed seed
  // keeps the outcome repeatable.
  EXPECT_LT(glm::length(sum) / kDraws, 0.1f) << "a uniform spread averages out";
  EXPECT_GT(up, kDraws * 2 / 5);
  EXPECT_LT(up, kDraws * 3 / 5);
}

TEST_F(ObstacleWorld, PushIsAVelocityChangeAndAnAngularAccelerationAlongOneDirection) {
  platform::Rigidbody* body = nullptr;
  {
    platform::Engine::LifecycleBatch batch(engine);
    platform::GameObject& crate = Make("Crate", {0, 0, 0});
    body = &AddBody(crate, false, false);
    AddBox(crate);
  }
  const glm::vec3 d = glm::normalize(glm::vec3(1, 1, 0));
  AddExplosionPush(*body, d, 5.0f, 10.0f);
  // Exactly one step, because the angular push is an acceleration and picks up dt once. The linear
  // push does not depend on dt, and with gravity off it stands alone: 5 along d, about (3.54,
  // 3.54, 0).
  Step();
  const float dt = platform::Time::FixedDeltaTime();
  ExpectNear(body->velocity(), d * 5.0f, 1e-3f, "velocity");
  // Angular drag takes a sliver off over the step.
  ExpectNear(body->angularVelocity(), d * 10.0f * dt, 2e-3f, "angular velocity");
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
