/*
 * Checks the numeric helpers: random draws, scalar functions, easing curves, dampening and integer
 * vectors. Expected values are worked out independently of the code under test, either as literals
 * or as formulas written out in the test. The random tests share MathUtility's one global
 * generator, so a test that needs a known sequence seeds it immediately before drawing. Results
 * that pass through float arithmetic are mostly compared with a tolerance, and exactly
 * representable ones directly.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "commons/utility/Dampening.h"
#include "commons/utility/Lerp.h"
#include "commons/utility/MathUtility.h"
#include "commons/utility/VectorInt.h"
#include "platform/log/Log.h"

namespace tarvo::Commons::Utility {
namespace {

// The argument counts steps per unit of length: 4 steps over 0..1 and 2 steps over -1..1 both give
// five values, ends included. Quarters and halves are exact in float, so the sets can be compared
// directly. With 3000 draws, missing one of five values is practically impossible.
TEST(MathUtilityTest, QuantisedDrawsOnlyHitTheirSteps) {
  std::set<float> zeroOne, minusPlusOne;
  for (int i = 0; i < 3000; ++i) {
    zeroOne.insert(MathUtility::NextRandomZeroOne(4));
    minusPlusOne.insert(MathUtility::NextRandomMinusPlusOne(2));
  }
  EXPECT_EQ(zeroOne, (std::set<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(minusPlusOne, (std::set<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));
  EXPECT_THROW(MathUtility::NextRandomZeroOne(0), std::invalid_argument);
}

TEST(MathUtilityTest, RandomIndexWalksTheWeightsSkippingZeros) {
  // The draw is seeded, so both walks see the same sequence of draws.
  std::vector<float> draws;
  // Reseeding with the same number replays these draws. The comparison works only while
  // RandomIndex takes exactly one RandomValue() per call; a second draw would shift every later
  // index.
  MathUtility::Seed(7);
  for (int i = 0; i < 2000; ++i)
    draws.push_back(MathUtility::RandomValue());
  const std::vector<float> skipFirst{0.0f, 0.5f, 0.5f};
  // These weights add up to only 0.4, so a draw such as 0.9 lies beyond them all and must fall to
  // the last index.
  const std::vector<float> short2{0.2f, 0.2f};
  MathUtility::Seed(7);
  std::set<int> picked;
  for (int i = 0; i < 2000; ++i) {
    const int index = MathUtility::RandomIndex(skipFirst);
    picked.insert(index);
    // Index 0 has no weight and is passed over. A draw of 0.5 still belongs to index 1, as the
    // upper bound is inclusive.
    EXPECT_EQ(draws[static_cast<std::size_t>(i)] <= 0.5f ? 1 : 2, index);
  }
  EXPECT_EQ(picked, (std::set<int>{1, 2}));
  MathUtility::Seed(7);
  for (int i = 0; i < 2000; ++i) {
    const float r = draws[static_cast<std::size_t>(i)];
    EXPECT_EQ(r <= 0.2f ? 0 : 1, MathUtility::RandomIndex(short2)) << r;
  }
  // With no weights there is no index to give, and -1 says so instead of an exception.
  EXPECT_EQ(-1, MathUtility::RandomIndex({}));
}

TEST(MathUtilityTest, ScalarHelpersGiveTheirDocumentedResults) {
  struct Case {
    const char* what;
    float got, expected;
  };
  const std::vector<float> list{-3.0f, 7.5f, 2.0f};
  // Some rows worked out: reversed input gives (2.5 - 10) / (0 - 10) = 0.75. TruncateFloat scales,
  // rounds and scales back, so 1.237 goes to 123.7, 124 and 1.24, while 0.125 gives 12.5, which
  // rounds to the even 12. 2147483520 is the largest float below 2^31, and the infinity row is
  // that value divided by 10.
  const Case cases[] = {
      {"Remap empty input range", MathUtility::Remap(0, 0, 42, 5, 10), 5.0f},
      {"Remap clamps above", MathUtility::Remap(0, 10, 15, 0, 1), 1.0f},
      {"Remap clamps below", MathUtility::Remap(0, 10, -5, 2, 4), 2.0f},
      {"Remap middle, reversed output", MathUtility::Remap(0, 10, 2.5f, 1, 0), 0.75f},
      {"Remap reversed input", MathUtility::Remap(10, 0, 2.5f, 0, 1), 0.75f},
      {"Percentage01 below", MathUtility::Percentage01(-3, 10), 0.0f},
      {"Percentage01 above", MathUtility::Percentage01(12, 10), 1.0f},
      {"Percentage01 inside", MathUtility::Percentage01(2.5f, 10), 0.25f},
      {"TruncateFloat rounds up", MathUtility::TruncateFloat(1.237f, 2), 1.24f},
      {"TruncateFloat half to even", MathUtility::TruncateFloat(0.125f, 2), 0.12f},
      {"TruncateFloat 2.5 to even", MathUtility::TruncateFloat(2.5f, 0), 2.0f},
      {"TruncateFloat 3.5 to even", MathUtility::TruncateFloat(3.5f, 0), 4.0f},
      {"TruncateFloat -2.5 to even", MathUtility::TruncateFloat(-2.5f, 0), -2.0f},
      {"TruncateFloat to tens", MathUtility::TruncateFloat(1234.0f, -2), 1200.0f},
      // Past the 32-bit range the integer saturates, and a NaN has none to round to.
      {"TruncateFloat above int range", MathUtility::TruncateFloat(3e11f, 0), 2147483520.0f},
      {"TruncateFloat below int range", MathUtility::TruncateFloat(-3e11f, 2),
       -2147483648.0f / 100.0f},
      {"TruncateFloat infinity", MathUtility::TruncateFloat(INFINITY, 1), 214748352.0f},
      {"TruncateFloat NaN", MathUtility::TruncateFloat(std::nanf(""), 2), 0.0f},
      {"IntPower negative", MathUtility::IntPower(2, -3), 0.125f},
      {"IntPower zero", MathUtility::IntPower(5, 0), 1.0f},
      {"IntPower positive", MathUtility::IntPower(-3, 3), -27.0f},
      {"Clamp at min", MathUtility::Clamp(1, 1, 2), 1.0f},
      {"Clamp above", MathUtility::Clamp(3, 1, 2), 2.0f},
      {"Clamp inside", MathUtility::Clamp(1.5f, 1, 2), 1.5f},
      {"Max", MathUtility::Max(list), 7.5f},
      {"Lerp.Classic extrapolates", Lerp::Classic(0, 10, 1.5f), 15.0f},
  };
  // Relative: the scale of a negative decimal count is a product of float tenths.
  for (const Case& c : cases)
    EXPECT_NEAR(c.expected, c.got, 1e-6f * std::max(1.0f, std::abs(c.expected))) << c.what;
  // An empty list has no maximum, so it is an argument error and not some default number.
  EXPECT_THROW(MathUtility::Max({}), std::invalid_argument);
}

TEST(MathUtilityTest, SpringVelocityPullsTowardEquilibriumAndDamps) {
  const glm::vec3 v =
      MathUtility::SpringVelocity({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 10.0f, 2.0f, 0.5f, 0.1f);
  // (1 - 2 * 0.5 * (0.1 * 10)) * (1 - 0.1 * 2) = 0 * 0.8
  EXPECT_NEAR(0.0f, v.x, 1e-6f);
  // On y the offset is 3 - 1 = 2, giving (0 - 2 * 1 * (0.5 * 1)) * (1 - 0.5 * 0) = -1. On z there
  // is no offset and no damping, so the velocity of 4 passes through unchanged.
  const glm::vec3 w =
      MathUtility::SpringVelocity({1, 1, 1}, {1, 3, 1}, {0, 0, 4}, 1.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_NEAR(-1.0f, w.y, 1e-6f);
  EXPECT_NEAR(4.0f, w.z, 1e-6f);
}

struct EasingCase {
  const char* name;
  Lerp::Easing easing;
  // A plain function pointer accepts only lambdas without captures, which is why the formulas
  // below call glm::pi themselves and do not use the local pi.
  float (*formula)(float);
};

// Ends, midpoint and a quarter, each against the curve's formula written out.
TEST(LerpTest, EasingCurvesMatchTheirFormulasAtEndsAndMidpoints) {
  const float pi = glm::pi<float>();
  const EasingCase cases[] = {
      {"SinOut", &Lerp::SinOut, [](float p) { return std::sin(p * glm::pi<float>() / 2); }},
      {"SinIn", &Lerp::SinIn, [](float p) { return 1 - std::cos(p * glm::pi<float>() / 2); }},
      {"QuadraticIn", &Lerp::QuadraticIn, [](float p) { return p * p; }},
      {"SmoothStep", &Lerp::SmoothStep, [](float p) { return p * p * (3 - 2 * p); }},
      {"SmootherStep", &Lerp::SmootherStep,
       [](float p) { return p * p * p * (p * (6 * p - 15) + 10); }},
  };
  // Midpoint values given apart from the formulas, so that a mistake shared by a curve and its
  // written-out formula still shows.
  struct Known {
    const char* name;
    float atHalf;
  };
  // Paired with cases by index, so both tables must keep the same order and length.
  const Known known[] = {{"SinOut", std::sin(pi / 4)},
                         {"SinIn", 1 - std::cos(pi / 4)},
                         {"QuadraticIn", 0.25f},
                         {"SmoothStep", 0.5f},
                         {"SmootherStep", 0.5f}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const EasingCase& c = cases[i];
    EXPECT_NEAR(0.0f, c.easing(0.0f), 1e-6f) << c.name;
    EXPECT_NEAR(1.0f, c.easing(1.0f), 1e-6f) << c.name;
    EXPECT_NEAR(known[i].atHalf, c.easing(0.5f), 1e-6f) << c.name;
    for (float p : {0.25f, 0.5f, 0.75f})
      EXPECT_NEAR(c.formula(p), c.easing(p), 1e-6f) << c.name << " at " << p;
    // Extended scales the eased share onto start..end: for QuadraticIn, 2 + 8 * 0.0625 = 2.5. The
    // tolerance is wider because the span of 8 magnifies the curve's rounding error.
    EXPECT_NEAR(2.0f + 8.0f * c.formula(0.25f), Lerp::Extended(2, 10, 0.25f, c.easing), 1e-5f)
        << c.name;
  }
}

TEST(LerpTest, ExtendedWithoutEasingLogsInDevelopmentBuildsAndGivesStart) {
  for (bool development : {true, false}) {
    platform::log::SetDevelopmentBuild(development);
    // A new capture for each round, so the count covers only what that round logged.
    platform::log::Capture capture;
    // The result is the start value in both kinds of build; only the log entry depends on the
    // build.
    EXPECT_EQ(3.0f, Lerp::Extended(3, 9, 0.5f, nullptr));
    EXPECT_EQ(development ? 1u : 0u, capture.Entries().size());
    EXPECT_EQ(development,
              capture.Contains(platform::log::Level::Info, "easing function cannot ve null"));
  }
}

TEST(DampeningTest, InertialMovesTheStepsShareOfTheWayPerComponent) {
  // The share is step / time: 0.1 / 0.4 = 0.25, so 10 moves a quarter of the way to 0 and gives
  // 7.5.
  EXPECT_NEAR(7.5f, Dampening::Inertial(10.0f, 0.0f, 0.4f), 1e-6f);  // default step 0.1
  EXPECT_NEAR(5.0f, Dampening::Inertial(10.0f, 0.0f, 1.0f, 0.5f), 1e-6f);
  const glm::vec2 v2 = Dampening::Inertial(glm::vec2(0, 4), glm::vec2(4, 0), 1.0f, 0.25f);
  EXPECT_NEAR(1.0f, v2.x, 1e-6f);
  EXPECT_NEAR(3.0f, v2.y, 1e-6f);
  // A step equal to the time is a share of 1, which lands on the target exactly.
  const glm::vec3 v3 = Dampening::Inertial(glm::vec3(1, 2, 3), glm::vec3(1), 1.0f, 1.0f);
  EXPECT_EQ(glm::vec3(1), v3);
}

TEST(DampeningTest, SmoothMovesBySpeedFromBeforeTheCallAndUpdatesIt) {
  float speed = 2.0f;
  // The position uses the speed held on entry: 1 + 2 * 0.1 = 1.2. Updating the speed first would
  // give about 1.07.
  const float result = Dampening::Smooth(1.0f, 0.0f, speed, 1.0f, 0.1f);
  EXPECT_NEAR(1.2f, result, 1e-6f);
  const float k = 0.36f * 0.64f;
  // Distance and old speed both pull against the motion, each divided by k = 0.2304: 2 - (1 + 2) /
  // 0.2304 * 0.1 is about 0.698.
  EXPECT_NEAR(2.0f + (-1.0f / k - 1.0f / k * 2.0f) * 0.1f, speed, 1e-4f);
  // Starting from rest, the first call moves nothing and only builds up speed, toward the target
  // on each axis. The y axis is already there and stays at zero.
  glm::vec3 speed3(0.0f);
  const glm::vec3 r3 = Dampening::Smooth(glm::vec3(1, 0, -1), glm::vec3(0), speed3, 1.0f);
  EXPECT_EQ(glm::vec3(1, 0, -1), r3);
  EXPECT_NEAR(-0.1f / k, speed3.x, 1e-4f);
  EXPECT_EQ(0.0f, speed3.y);
  EXPECT_NEAR(0.1f / k, speed3.z, 1e-4f);
}

// Inertial is a per-step blend: halving the step does not give the same path, so the caller's
// step matters; the same total time in one step or two differs by the square of the blend.
TEST(DampeningTest, InertialDependsOnTheStepSize) {
  const float once = Dampening::Inertial(1.0f, 0.0f, 1.0f, 0.5f);
  // The second blend starts from the first one's result: 1 becomes 0.75, then 0.5625, against 0.5
  // for the single step.
  const float twice =
      Dampening::Inertial(Dampening::Inertial(1.0f, 0.0f, 1.0f, 0.25f), 0.0f, 1.0f, 0.25f);
  EXPECT_NEAR(0.5f, once, 1e-6f);
  EXPECT_NEAR(0.5625f, twice, 1e-6f);
}

TEST(VectorIntTest, ArithmeticTextEqualityAndHash) {
  // |1 - (-2)| + |2 - 6| = 3 + 4 = 7.
  EXPECT_EQ(7, VectorInt2::Manhattan({1, 2}, {-2, 6}));
  EXPECT_EQ(6, VectorInt3::Manhattan({1, 2, 3}, {0, 0, 0}));
  EXPECT_EQ("(3, -4)", VectorInt2(3, -4).ToString());
  EXPECT_EQ("(1, 2, 3)", VectorInt3(1, 2, 3).ToString());
  EXPECT_EQ(VectorInt2(4, -2), VectorInt2(3, 1) + VectorInt2(1, -3));
  EXPECT_EQ(VectorInt3(2, 1, 0), VectorInt3(3, 3, 3) - VectorInt3(1, 2, 3));
  EXPECT_NE(VectorInt2(1, 2), VectorInt2(2, 1));
  EXPECT_EQ(1 ^ 2, VectorInt2(1, 2).GetHashCode());
  EXPECT_EQ(5 ^ 6 ^ 7, VectorInt3(5, 6, 7).GetHashCode());
  // The hash is the XOR of the components, so swapping them gives the same value, 3 here, although
  // the vectors are unequal. Equal hashes therefore do not imply equal vectors.
  EXPECT_EQ(VectorInt2(1, 2).GetHashCode(), VectorInt2(2, 1).GetHashCode());
}

}  // namespace
}  // namespace tarvo::Commons::Utility
