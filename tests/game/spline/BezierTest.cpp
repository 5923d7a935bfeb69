/*
 * Checks cubic Bezier evaluation and the resampling of a curve into points at equal distances
 * along it, with a tangent, normal and radial at each point. Tests of the sampler go through
 * Render, whose parallel vectors are read by a shared index. The curves are simple enough to work
 * out by hand: straight lines for spacing, a ramp and a sharp bend for the orientation vectors.
 * The last tests pin down input that cannot be sampled, which gives empty output in some cases and
 * an exception in others.
 */
#include "game/spline/Bezier.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/spline/SplineTestSupport.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;

// Entry i of each vector describes the same sample; lengths[i] is the distance travelled from the
// start of the curve up to points[i].
struct Samples {
  std::vector<glm::vec3> points, derivatives, tangents, normals, radials;
  std::vector<float> lengths;
};

Samples Render(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
               float segment = 0.01f, float accuracy = 100.0f) {
  Samples s;
  Bezier::RenderBezierByLength(p0, p1, p2, p3, s.points, s.derivatives, s.tangents, s.lengths,
                               s.normals, s.radials, segment, accuracy);
  return s;
}

// An uneven curve that moves on all three axes, so that mixed-up components or control points
// change the result.
const glm::vec3 kP0(0, 0, 0), kP1(1, 2, 0), kP2(3, -1, 2), kP3(4, 0, 5);

TEST(BezierTest, CurveFormulasClampTheParameter) {
  struct Case {
    float t, clampedTo;
  };
  for (const Case c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{-1e9f, 0.0f}, Case{7.0f, 1.0f}}) {
    SCOPED_TRACE(c.t);
    // Exact equality is fair here because a clamped parameter goes through the same arithmetic as
    // the bound itself: -0.5 is evaluated as 0 and 1.5 as 1.
    EXPECT_EQ(Bezier::GetPoint(kP0, kP1, kP2, kP3, c.t),
              Bezier::GetPoint(kP0, kP1, kP2, kP3, c.clampedTo));
    EXPECT_EQ(Bezier::GetFirstDerivative(kP0, kP1, kP2, kP3, c.t),
              Bezier::GetFirstDerivative(kP0, kP1, kP2, kP3, c.clampedTo));
  }
  EXPECT_EQ(Bezier::GetPoint(kP0, kP1, kP2, kP3, 0.0f), kP0);
  EXPECT_EQ(Bezier::GetPoint(kP0, kP1, kP2, kP3, 1.0f), kP3);
  // 3 (p1 - p0) at the start, 3 (p3 - p2) at the end.
  EXPECT_EQ(Bezier::GetFirstDerivative(kP0, kP1, kP2, kP3, 0.0f), glm::vec3(3, 6, 0));
  EXPECT_EQ(Bezier::GetFirstDerivative(kP0, kP1, kP2, kP3, 1.0f), glm::vec3(3, 3, 9));
  // Midpoint: (p0 + 3 p1 + 3 p2 + p3) / 8.
  ExpectVec((kP0 + 3.0f * kP1 + 3.0f * kP2 + kP3) / 8.0f,
            Bezier::GetPoint(kP0, kP1, kP2, kP3, 0.5f));
}

TEST(BezierTest, LengthEstimateIsChordPlusHalfThePolygon) {
  // Chord 3 and polygon 1 + 1 + 1 = 3, so 3 + 3 / 2 = 4.5. The estimate exceeds the true length of
  // 3 even on a straight line.
  EXPECT_FLOAT_EQ(4.5f, Bezier::GetLengthEstimation({1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}));
  // Chord 0, polygon 3 + 4 + 5.
  EXPECT_FLOAT_EQ(6.0f, Bezier::GetLengthEstimation({0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 0, 0}));
}

TEST(BezierTest, DefaultCurveSamplesEveryHundredthFromOnePointZeroOneToTheEnd) {
  const Samples s = Render({1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0});
  // Length 3 at 0.01 per sample gives 300, with one either way allowed for float rounding. The
  // start point itself is not a sample.
  ASSERT_GE(s.points.size(), 299u);
  ASSERT_LE(s.points.size(), 301u);
  for (const auto* seq : {&s.derivatives, &s.tangents, &s.normals, &s.radials})
    EXPECT_EQ(s.points.size(), seq->size());
  EXPECT_EQ(s.points.size(), s.lengths.size());

  EXPECT_NEAR(1.01f, s.points.front().x, 1e-5f);
  EXPECT_NEAR(0.01f, s.lengths.front(), 1e-5f);
  EXPECT_EQ(glm::vec3(4, 0, 0), s.points.back());
  // The last sample is left out because it is placed on the end point, which need not be a full
  // step away.
  for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(1.01f + 0.01f * static_cast<float>(i), s.points[i].x, 2e-4f);
    EXPECT_EQ(0.0f, s.points[i].y);
    EXPECT_EQ(0.0f, s.points[i].z);
    if (i > 0) {
      EXPECT_NEAR(0.01f, s.lengths[i] - s.lengths[i - 1], 1e-5f);
    }
  }
  // Only the final interval may be short.
  EXPECT_LE(s.lengths.back() - s.lengths[s.lengths.size() - 2], 0.01f + 1e-5f);
  EXPECT_NEAR(3.0f, s.lengths.back(), 1e-3f);
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(glm::vec3(1, 0, 0), s.tangents[i]);
    EXPECT_EQ(glm::vec3(0, 1, 0), s.normals[i]);
    EXPECT_EQ(glm::vec3(0, 0, 1), s.radials[i]);
  }
}

TEST(BezierTest, LevelTrackAlongZHasRadialMinusX) {
  const Samples s = Render({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3});
  ASSERT_FALSE(s.points.empty());
  EXPECT_EQ(glm::vec3(0, 0, 1), s.tangents[10]);
  // The radial is tangent x up: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0). The same rule gives +z for the
  // track along +x above.
  EXPECT_EQ(glm::vec3(-1, 0, 0), s.radials[10]);
  EXPECT_EQ(glm::vec3(0, 1, 0), s.normals[10]);
}

TEST(BezierTest, RampKeepsNormalUpAndShortensTheRadialToTheSlopeCosine) {
  // A straight ramp rising 1 in 2: about 26.57 degrees.
  const Samples s = Render({0, 0, 0}, {0, 1.0f / 3, 2.0f / 3}, {0, 2.0f / 3, 4.0f / 3}, {0, 1, 2});
  ASSERT_FALSE(s.points.empty());
  // Run 2 and rise 1 give a hypotenuse of sqrt(5). The radial keeps the length of unit tangent x
  // up and is not normalized, so an offset scaled by it comes out shorter on a slope.
  const float cosine = 2.0f / std::sqrt(5.0f);
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(glm::vec3(0, 1, 0), s.normals[i]);
    EXPECT_NEAR(cosine, glm::length(s.radials[i]), 1e-5f);
  }
  EXPECT_NEAR(0.894f, cosine, 1e-3f);
}

TEST(BezierTest, SharpBendFreezesTheRadialAndTiltsTheNormal) {
  // Level along +z, then turning up into +y within a short curve.
  const Samples s = Render({0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 1});
  ASSERT_GT(s.points.size(), 2u);
  int frozen = 0;
  for (std::size_t i = 1; i < s.points.size(); ++i) {
    // A change of 0.01 or more in the tangent's y between neighbours counts as a sharp bend. There
    // the radial is carried over from the previous sample and the normal is rebuilt from it,
    // instead of staying straight up as on the ramp.
    if (std::abs(s.tangents[i - 1].y - s.tangents[i].y) < 0.01f) continue;
    ++frozen;
    SCOPED_TRACE(i);
    EXPECT_EQ(s.radials[i - 1], s.radials[i]);
    EXPECT_EQ(glm::cross(s.radials[i], s.tangents[i]), s.normals[i]);
  }
  // Without this the loop could skip every pair and pass having checked nothing.
  EXPECT_GT(frozen, 0);
  // Never rolled sideways: the radial stays on the x axis.
  for (const auto& r : s.radials)
    EXPECT_EQ(0.0f, r.y);
  EXPECT_EQ(glm::vec3(0, 1, 1), s.points.back());
}

TEST(BezierTest, SampleFollowsLengthsOfTheFinePolyline) {
  const Samples s = Render(kP0, kP1, kP2, kP3);
  ASSERT_GT(s.points.size(), 10u);
  // The running length and point start at 0 and p0, since the first sample already lies one step
  // along the curve.
  float previous = 0.0f;
  glm::vec3 last = kP0;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    EXPECT_NEAR(glm::length(s.points[i] - last), s.lengths[i] - previous, 1e-4f);
    EXPECT_GE(s.lengths[i], previous);
    previous = s.lengths[i];
    last = s.points[i];
    EXPECT_NEAR(1.0f, glm::length(s.tangents[i]), 1e-5f);
  }
  EXPECT_EQ(kP3, s.points.back());
}

TEST(BezierTest, DegenerateCurvesYieldNoSamples) {
  const glm::vec3 p(2, 3, 4);
  EXPECT_TRUE(Render(p, p, p, p).points.empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN control point gives empty output and no exception, unlike the infinite one in
  // AbsurdCurvesAreRefused.
  const Samples s = Render({0, 0, 0}, {nan, 0, 0}, {1, 0, 0}, {2, 0, 0});
  EXPECT_TRUE(s.points.empty());
  EXPECT_TRUE(s.lengths.empty());
}

TEST(BezierTest, OutputsAreReplacedOnEveryCall) {
  // The vectors must hold samples before the second call, or finding them empty afterwards would
  // prove nothing.
  Samples s = Render({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
  const glm::vec3 p(1, 1, 1);
  Bezier::RenderBezierByLength(p, p, p, p, s.points, s.derivatives, s.tangents, s.lengths,
                               s.normals, s.radials, 0.01f, 100.0f);
  EXPECT_TRUE(s.points.empty());
  EXPECT_TRUE(s.radials.empty());
}

TEST(BezierTest, AbsurdCurvesAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  // 3e9 units at 0.01 each would need about 3e11 samples, so the call throws instead of filling
  // the vectors.
  EXPECT_THROW(Render({0, 0, 0}, {1e9f, 0, 0}, {2e9f, 0, 0}, {3e9f, 0, 0}), std::length_error);
  EXPECT_THROW(Render({0, 0, 0}, {inf, 0, 0}, {1, 0, 0}, {2, 0, 0}), std::length_error);
  EXPECT_THROW(Render({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.0f), std::invalid_argument);
}

TEST(BezierTest, FarFromTheOriginAStalledWalkIsRefused) {
  // Float spacing at 1e6 is 0.0625, coarser than the sample spacing: the pull-back stalls.
  const glm::vec3 o(1e6f, 0, 0);
  EXPECT_THROW(Render(o, o + glm::vec3(1, 0, 0), o + glm::vec3(2, 0, 0), o + glm::vec3(3, 0, 0)),
               std::runtime_error);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
