/*
 * Exercises a cubic Bezier spline through its two kinds of question, by curve parameter and by
 * travelled distance. Rendering turns the control points into parallel tables of points, tangents
 * and running distances, and distance queries interpolate between neighbouring samples of those
 * tables. The tests pin when the tables are rebuilt: the first distance query fills them, while
 * later edits and rotations wait for an explicit update. The last tests cover the sample cache,
 * through which separate splines with the same track and rotation share one set of tables. The
 * cache and the authoring switch are static state, so tests that use them clear or reset them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "game/spline/BezierSpline.h"
#include "platform/core/MathUtil.h"
#include "platform/log/Log.h"
#include "tests/game/spline/SplineTestSupport.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;

using Space = BezierSpline::Space;
using testing::SplineWorld;

// The lookup as a plain scan from the start of the table.
float ScanLerp(const std::vector<float>& d, float length, float distance, int& i1, int& i2) {
  // The table needs at least two entries, because the clamped ends below name a pair of
  // neighbouring samples; a single entry would give i1 = -1.
  const int n = static_cast<int>(d.size());
  if (distance >= length) {
    i1 = n - 2;
    i2 = n - 1;
    return 1.0f;
  }
  // Zero has to be caught here: the scan looks for a sample strictly below the distance, and the
  // table starts at 0.
  if (distance <= 0.0f) {
    i1 = 0;
    i2 = 1;
    return 0.0f;
  }
  for (int i = 0; i + 1 < n; ++i) {
    // Intervals are open at the start and closed at the end, so a distance equal to d[5] belongs
    // to samples 4 and 5 with a factor of 1, not to 5 and 6 with 0.
    if (d[i] < distance && distance <= d[i + 1]) {
      i1 = i;
      i2 = i + 1;
      if (d[i] == d[i + 1]) return 0.0f;
      return std::clamp((distance - d[i]) / (d[i + 1] - d[i]), 0.0f, 1.0f);
    }
  }
  // NaN gets here, since each comparison with it is false: it passes both clamps and matches no
  // interval.
  throw std::runtime_error("no interval");
}

TEST(BezierSplineQueryTest, DefaultSplineMovedToTenAnswersInBothSpaces) {
  SplineWorld world;
  world.object().transform().SetPosition({10, 0, 0});
  BezierSpline& s = world.spline();
  // The default curve runs along x from 1 to 4, so 1.5 units of travel reach local x 2.5, and the
  // object's position adds 10. This query must come before the Length check, because Length does
  // not render and would still be 0.
  ExpectVec({12.5f, 0, 0}, s.GetPointAtDistance(1.5f), 2e-4f);
  EXPECT_NEAR(3.0f, s.Length(), 1e-3f);
  ExpectVec({2.5f, 0, 0}, s.GetPointAtDistance(1.5f, Space::Local), 2e-4f);
  for (const Space space : {Space::World, Space::Local}) {
    EXPECT_EQ(glm::vec3(1, 0, 0), s.GetTangentsAtDistance(1.5f, space));
    EXPECT_EQ(glm::vec3(0, 1, 0), s.GetStandardNormalAtDistance(1.5f, space));
    EXPECT_EQ(glm::vec3(0, 0, 1), s.GetStandardRadialAtDistance(1.5f, space));
    // The control points lie 1 apart, and the derivative of a cubic is three times that spacing,
    // hence a speed of 3 where the tangent has length 1.
    ExpectVec({3, 0, 0}, s.GetVelocityAtDistance(1.5f, space), 1e-3f);
  }
  EXPECT_EQ(s.RenderedDistances().size(), s.RenderedPoints().size());
  EXPECT_EQ(0.0f, s.RenderedDistances().front());
  EXPECT_EQ(s.Length(), s.RenderedDistances().back());
}

TEST(BezierSplineQueryTest, DistancesBeyondBothEndsClampToTheEndSamples) {
  SplineWorld world;
  world.object().transform().SetPosition({0, 2, 0});
  BezierSpline& s = world.spline();
  EXPECT_EQ(s.GetPointAtDistance(0.0f), s.GetPointAtDistance(-5.0f));
  EXPECT_EQ(glm::vec3(1, 2, 0), s.GetPointAtDistance(-5.0f));
  EXPECT_EQ(glm::vec3(4, 2, 0), s.GetPointAtDistance(s.Length() + 5.0f));
  // Even a huge distance is answered with the last sample itself, so the comparison can be exact.
  EXPECT_EQ(glm::vec3(4, 0, 0), s.GetPointAtDistance(1e30f, Space::Local));
  int i1 = -1, i2 = -1;
  EXPECT_EQ(0.0f, s.GetDistanceLerp(-1.0f, i1, i2));
  EXPECT_EQ(0, i1);
  EXPECT_EQ(1, i2);
  // The far end is reported as the last pair with a factor of 1, not as a pair starting at the
  // last sample, so i2 stays a valid index.
  EXPECT_EQ(1.0f, s.GetDistanceLerp(s.Length(), i1, i2));
  const int n = static_cast<int>(s.RenderedDistances().size());
  EXPECT_EQ(n - 2, i1);
  EXPECT_EQ(n - 1, i2);
}

TEST(BezierSplineQueryTest, AtASampleDistanceTheLerpEndsOnThatSample) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.UpdateSpline();
  const auto& d = s.RenderedDistances();
  // Index 0 is left out because distance 0 is clamped to the pair 0 and 1 with a factor of 0, the
  // one sample on which the lerp does not end.
  for (const int k : {1, 2, 57, 150, static_cast<int>(d.size()) - 2}) {
    SCOPED_TRACE(k);
    int i1 = -1, i2 = -1;
    EXPECT_EQ(1.0f, s.GetDistanceLerp(d[k], i1, i2));
    EXPECT_EQ(k - 1, i1);
    EXPECT_EQ(k, i2);
    EXPECT_EQ(s.LocalRenderedPoints()[k], s.GetPointAtDistance(d[k], Space::Local));
  }
  int i1 = -1, i2 = -1;
  const float mid = 0.5f * (d[10] + d[11]);
  EXPECT_NEAR(0.5f, s.GetDistanceLerp(mid, i1, i2), 1e-3f);
  EXPECT_EQ(10, i1);
}

TEST(BezierSplineQueryTest, LookupAgreesWithAScanFromTheStartInAnyOrder) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  // Modes belong to joints, not to control points: six curves meet at or end on seven joints.
  std::vector<BezierControlPointMode> modes(7, BezierControlPointMode::Free);
  s.Load(testing::WindingTrack(6, 12.0f), modes, false);
  s.UpdateSpline();
  const auto d = s.RenderedDistances();
  const float length = s.Length();
  std::vector<float> queries;
  // The sweeps and jumps matter because a lookup that resumed from its previous interval could
  // pass in one direction and fail in another; the scan it is compared with keeps no state between
  // queries.
  for (float x = -1.0f; x < length + 1.0f; x += 0.37f)
    queries.push_back(x);  // ride forward
  for (float x = length; x > 0.0f; x -= 1.3f)
    queries.push_back(x);  // backward
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-2.0f, length + 2.0f);
  for (int i = 0; i < 500; ++i)
    queries.push_back(any(random));
  // Exact sample distances test which of two adjoining intervals owns their shared boundary,
  // something random values would rarely hit.
  for (int i = 0; i < 200; ++i)
    queries.push_back(d[random() % d.size()]);
  // The smallest positive float and the largest one below the length lie just inside the two
  // clamps, so they must be found in the first and last intervals.
  queries.push_back(std::nextafter(0.0f, 1.0f));
  queries.push_back(std::nextafter(length, 0.0f));
  for (const float q : queries) {
    SCOPED_TRACE(q);
    // The two pairs start from different values, so an index that neither lookup writes shows up
    // as a mismatch.
    int a1 = -1, a2 = -1, b1 = -2, b2 = -2;
    const float got = s.GetDistanceLerp(q, a1, a2);
    const float want = ScanLerp(d, length, q, b1, b2);
    // The factor is compared exactly, so the lookup has to give the same float as the scan's
    // formula, not merely a close one.
    ASSERT_EQ(want, got);
    ASSERT_EQ(b1, a1);
    ASSERT_EQ(b2, a2);
  }
}

TEST(BezierSplineQueryTest, NotANumberDistanceIsOutOfBounds) {
  SplineWorld world;
  try {
    world.spline().GetPointAtDistance(std::numeric_limits<float>::quiet_NaN());
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Distance is out of bounds, there must be a problem with length calculation.",
                 e.what());
  }
}

// The rendered tables already contain the rotation, whereas the position is added when a query is
// answered. Turning the object therefore changes nothing until the next render, but moving it
// shows immediately.
TEST(BezierSplineQueryTest, RotationWaitsForTheNextRenderWhileMovingActsAtOnce) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.UpdateSpline();
  auto& t = world.object().transform();
  t.SetRotation(platform::math::AngleAxis(90.0f, {0, 1, 0}));
  t.SetPosition({0, 0, 5});
  // Only the move is visible: x is still 2.5 from the unturned samples, and z is the new 5.
  ExpectVec({2.5f, 0, 5}, s.GetPointAtDistance(1.5f), 2e-4f);
  EXPECT_EQ(glm::vec3(1, 0, 0), s.GetTangentsAtDistance(1.5f));
  EXPECT_EQ(glm::vec3(1, 0, 0), s.GetDirection(0.5f));

  s.UpdateSpline();
  // 90 degrees about up turns +x into -z in this frame.
  ExpectVec({0, 0, -1}, s.GetTangentsAtDistance(1.5f));
  // After the render the local offset of 2.5 along x points along -z, so z is 5 - 2.5 = 2.5.
  ExpectVec({0, 0, 5.0f - 2.5f}, s.GetPointAtDistance(1.5f), 2e-4f);
  ExpectVec({0, 0, -1}, s.GetDirection(0.5f));
  ExpectVec({0, 1, 0}, s.GetStandardNormalAtDistance(1.5f));
  ExpectVec({1, 0, 0}, s.GetStandardRadialAtDistance(1.5f));
  ExpectVec({0, 0, 1}, s.GetStandardRadialAtDistance(1.5f, Space::Local));
}

// Distances are measured in local units. With a scale of 2, travelling 1.5 reaches local x 2.5 and
// world x 5, while the length stays 3. World tangents carry the scale too, so they are not unit
// vectors here.
TEST(BezierSplineQueryTest, ScaleAppliesToWorldArraysButNotToLength) {
  SplineWorld world;
  world.object().transform().SetLocalScale({2, 2, 2});
  BezierSpline& s = world.spline();
  s.UpdateSpline();
  EXPECT_NEAR(3.0f, s.Length(), 1e-3f);
  ExpectVec({5.0f, 0, 0}, s.GetPointAtDistance(1.5f), 4e-4f);
  ExpectVec({2, 0, 0}, s.GetTangentsAtDistance(1.5f));
}

TEST(BezierSplineQueryTest, ParameterQueriesSelectTheCurve) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {3, 0, 2}, {3, 0, 3}},
         {BezierControlPointMode::Free, BezierControlPointMode::Free, BezierControlPointMode::Free},
         false);
  // The parameter is clamped to 0..1 and divided evenly among the curves. With two curves, 0.25 is
  // the middle of the first, at x 1.5, and 0.5 is the joint.
  EXPECT_EQ(glm::vec3(0, 0, 0), s.GetPoint(-1.0f));
  EXPECT_EQ(glm::vec3(3, 0, 0), s.GetPoint(0.5f));
  EXPECT_EQ(glm::vec3(3, 0, 3), s.GetPoint(1.0f));
  EXPECT_EQ(glm::vec3(3, 0, 3), s.GetPoint(4.0f));
  ExpectVec({1.5f, 0, 0}, s.GetPoint(0.25f));
  // Velocity is taken with respect to the selected curve's own parameter: 3 for points 1 apart,
  // not 6 as it would be over the whole two-curve range.
  EXPECT_EQ(glm::vec3(0, 0, 3), s.GetVelocity(0.75f));
  EXPECT_EQ(glm::vec3(0, 0, 1), s.GetDirection(2.0f));
  EXPECT_EQ(glm::vec3(1, 0, 0), s.GetDirection(0.1f));
}

TEST(BezierSplineQueryTest, ParameterAndDistanceConversionsAreProportional) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  // Both conversions scale by the length, which is 0 until something has rendered.
  s.UpdateSpline();
  EXPECT_EQ(s.Length(), s.GetDistance(2.0f));
  EXPECT_EQ(0.0f, s.GetDistance(-1.0f));
  EXPECT_FLOAT_EQ(0.5f * s.Length(), s.GetDistance(0.5f));
  // This direction is not clamped: twice the length gives 2, although GetDistance limits its
  // parameter to 0..1.
  EXPECT_FLOAT_EQ(2.0f, s.GetLinearTimeAtDistance(2.0f * s.Length()));
}

TEST(BezierSplineQueryTest, FirstQueryRendersAndEveryRenderLogsItsTime) {
  platform::log::Capture log;
  SplineWorld world;
  BezierSpline& s = world.spline();
  int updates = 0;
  s.OnUpdated().Subscribe(&updates, [&updates] { ++updates; });
  EXPECT_TRUE(s.IsNeedingUpdate());
  // Asking for the length does not trigger the first render, so it reads 0 here.
  EXPECT_EQ(0.0f, s.Length());
  s.GetPointAtDistance(1.0f);
  EXPECT_EQ(1, updates);
  EXPECT_FALSE(s.IsNeedingUpdate());
  s.GetPointAtDistance(2.0f);
  EXPECT_EQ(1, updates);
  s.Render();
  s.UpdateSpline();
  // Two more renders add just one notification: a direct Render rebuilds and logs without telling
  // subscribers, while UpdateSpline does both. That is why three log lines are expected below.
  EXPECT_EQ(2, updates);

  int lines = 0;
  for (const auto& e : log.Entries()) {
    if (e.message.rfind("Spline rendered in:", 0) != 0) continue;
    EXPECT_EQ(platform::log::Level::Info, e.level);
    // The prefix is 19 characters and the suffix 3, so "Spline rendered in:12 ms" leaves "12". A
    // space after the colon would fail the digit check.
    const std::string number = e.message.substr(19, e.message.size() - 19 - 3);
    EXPECT_EQ(" ms", e.message.substr(e.message.size() - 3));
    EXPECT_FALSE(number.empty());
    EXPECT_TRUE(std::all_of(number.begin(), number.end(), ::isdigit)) << e.message;
    ++lines;
  }
  EXPECT_EQ(3, lines);
}

TEST(BezierSplineQueryTest, EditsStayUnrenderedUntilAnUpdate) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.UpdateSpline();
  s.SetControlPoint(3, {7, 0, 0});
  EXPECT_TRUE(s.IsNeedingUpdate());
  // An edit marks the spline as outdated, but a query on tables that are already filled does not
  // rebuild them. Distance 100 clamps to the end, so the answer shows directly which end point was
  // rendered.
  EXPECT_EQ(glm::vec3(4, 0, 0), s.GetPointAtDistance(100.0f, Space::Local));
  s.UpdateSpline();
  EXPECT_EQ(glm::vec3(7, 0, 0), s.GetPointAtDistance(100.0f, Space::Local));
}

TEST(BezierSplineQueryTest, AuthoringRendersAtMostOncePerSecondOfGameTime) {
  SplineWorld world;
  // The switch is static and affects all splines, so it is turned off again before the test ends.
  BezierSpline::SetContentAuthoring(true);
  BezierSpline& s = world.spline();
  int updates = 0;
  s.OnUpdated().Subscribe(&updates, [&updates] { ++updates; });
  s.UpdateSpline();  // the first call always renders
  s.SetControlPoint(3, {7, 0, 0});
  // No game time has passed since the first render, so this request is skipped and the edit stays
  // pending.
  s.UpdateSpline();
  EXPECT_EQ(1, updates);
  EXPECT_EQ(glm::vec3(4, 0, 0), s.GetPointAtDistance(100.0f, Space::Local));
  world.engine().RunFrames(61);  // a little over one second on the virtual clock
  s.UpdateSpline();
  EXPECT_EQ(2, updates);
  EXPECT_EQ(glm::vec3(7, 0, 0), s.GetPointAtDistance(100.0f, Space::Local));
  BezierSpline::SetContentAuthoring(false);

  s.SetControlPoint(3, {8, 0, 0});
  s.UpdateSpline();  // during play every request renders
  EXPECT_EQ(3, updates);
}

TEST(BezierSplineQueryTest, JointsAreNotDuplicatedAndDistancesRunOn) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         {BezierControlPointMode::Free, BezierControlPointMode::Free, BezierControlPointMode::Free},
         false);
  s.UpdateSpline();
  const auto& p = s.LocalRenderedPoints();
  const auto& d = s.RenderedDistances();
  EXPECT_NEAR(6.0f, s.Length(), 2e-3f);
  // The end of one curve is the start of the next; storing it twice would put a zero-length step
  // in the distance table.
  EXPECT_EQ(1, std::count(p.begin(), p.end(), glm::vec3(3, 0, 0)));
  for (std::size_t i = 1; i < d.size(); ++i) {
    EXPECT_LE(d[i - 1], d[i]);
    EXPECT_NEAR(glm::length(p[i] - p[i - 1]), d[i] - d[i - 1], 1e-4f);
  }
}

TEST(BezierSplineQueryTest, LoopedSplineRunsFromStartToTheCoincidingEnd) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load({{0, 0, 0}, {3, 0, 0}, {3, 0, 3}, {0, 0, 3}, {-3, 0, 3}, {-3, 0, 0}, {0, 0, 0}},
         {BezierControlPointMode::Free, BezierControlPointMode::Free, BezierControlPointMode::Free},
         true);
  s.UpdateSpline();
  EXPECT_EQ(glm::vec3(0, 0, 0), s.GetPointAtDistance(0.0f));
  EXPECT_EQ(glm::vec3(0, 0, 0), s.GetPointAtDistance(s.Length()));
  EXPECT_EQ(glm::vec3(0, 0, 0), s.GetPointAtDistance(s.Length() + 1.0f));
  // Distances do not wrap on a loop: anything past the length clamps to the end, which is the
  // start point, while 0.5 lies a little way along the track.
  EXPECT_NE(s.GetPointAtDistance(0.5f), s.GetPointAtDistance(s.Length() + 0.5f));
}

TEST(BezierSplineQueryTest, ZeroLengthSplineAnswersItsStartPoint) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  const glm::vec3 p(1, 2, 3);
  // With all points equal there is no length to divide into samples. The table holds one entry,
  // which answers each distance, and the tangent is a zero vector instead of the NaN that
  // normalising would give.
  s.Load({p, p, p, p}, {BezierControlPointMode::Free, BezierControlPointMode::Free}, false);
  EXPECT_EQ(p, s.GetPointAtDistance(1.0f, Space::Local));
  EXPECT_EQ(p, s.GetPointAtDistance(-1.0f, Space::Local));
  EXPECT_EQ(0.0f, s.Length());
  EXPECT_EQ(1u, s.RenderedDistances().size());
  EXPECT_EQ(glm::vec3(0.0f), s.GetTangentsAtDistance(0.5f));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::SplineWorld;
using testing::WindingTrack;

// A track played again (a new copy of its scene) takes the samples made for it last time;
// another track, or the same one turned differently, is sampled afresh.
TEST(BezierSplineSampleCacheTest, TheSameTrackSharesItsSamplesAndAnyOtherIsSampledAnew) {
  // The cache outlives a single spline, so samples left by earlier tests are dropped first.
  SplineSampleCache::Clear();
  const auto track = WindingTrack(6, 20.0f);
  const auto render = [](SplineWorld& w, const std::vector<glm::vec3>& points, float turn) {
    w.spline().Load(points, std::vector<BezierControlPointMode>(points.size() / 3 + 1), false);
    // The turn is set before the query, because the render it triggers writes the rotation into
    // the samples.
    w.object().transform().SetRotation(platform::math::AngleAxis(turn, {0, 1, 0}));
    return w.spline().GetPointAtDistance(37.5f);  // the first query renders
  };
  // All four worlds stay alive to the end, so a freed buffer's address cannot be reused and
  // mistaken for sharing.
  SplineWorld first, again, turned, other;
  const glm::vec3 p = render(first, track, 0.0f);
  const glm::vec3 q = render(again, track, 0.0f);
  EXPECT_EQ(p, q);
  // Equal addresses show that the tables are shared, which equal contents alone would not.
  EXPECT_EQ(first.spline().RenderedPoints().data(), again.spline().RenderedPoints().data());
  EXPECT_EQ(first.spline().Length(), again.spline().Length());

  render(turned, track, 90.0f);
  EXPECT_NE(first.spline().RenderedPoints().data(), turned.spline().RenderedPoints().data());
  // A turn of 90 degrees about y takes (x, y, z) to (z, y, -x), built here axis by axis from the
  // unturned tangent.
  ExpectVec(glm::vec3(0, 0, -1) * first.spline().RenderedTangents()[0].x +
                glm::vec3(1, 0, 0) * first.spline().RenderedTangents()[0].z +
                glm::vec3(0, 1, 0) * first.spline().RenderedTangents()[0].y,
            turned.spline().RenderedTangents()[0], 1e-5f);

  auto moved = track;
  moved[4].x += 0.5f;
  render(other, moved, 0.0f);
  EXPECT_NE(first.spline().RenderedPoints().data(), other.spline().RenderedPoints().data());
  EXPECT_NE(first.spline().RenderedPoints()[first.spline().RenderedPoints().size() / 2],
            other.spline().RenderedPoints()[other.spline().RenderedPoints().size() / 2]);
}

// Samples are shared only while the game runs: authoring edits re-render their own copy.
TEST(BezierSplineSampleCacheTest, WhileAuthoringEveryRenderSamplesItsOwnTrack) {
  SplineSampleCache::Clear();
  BezierSpline::SetContentAuthoring(true);
  SplineWorld a, b;
  a.spline().GetPointAtDistance(1.0f);
  b.spline().GetPointAtDistance(1.0f);
  // Both splines have rendered by now, so the switch can go back before the checks. The two
  // default tracks are identical, so outside authoring they would have shared one buffer.
  BezierSpline::SetContentAuthoring(false);
  EXPECT_NE(a.spline().RenderedPoints().data(), b.spline().RenderedPoints().data());
  EXPECT_EQ(a.spline().RenderedPoints(), b.spline().RenderedPoints());
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
