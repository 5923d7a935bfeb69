/*
 * Edits the control points of a spline and checks which other points and modes change with them.
 * Every third point, starting at 0, is a joint that the curve passes through, and the points
 * between are handles that belong to the nearest joint. Each joint has one mode, which decides
 * whether moving one of its handles also moves the opposite one. On a loop the first and last
 * joints act as one, so edits there reach both ends of the point list. Edits only change stored
 * points; some also flag that the spline needs an update.
 */
#include <vector>

#include <gtest/gtest.h>

#include "game/spline/BezierSpline.h"
#include "tests/game/spline/SplineTestSupport.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;

using Mode = BezierControlPointMode;
using Space = BezierSpline::Space;
using testing::SplineWorld;

// Two curves meeting at joint 3 = (0, 0, 0).
std::vector<glm::vec3> TwoCurves() {
  // The handles at 2 and 4 are neither in line with joint 3 nor equally far from it (2 and 3
  // units), so aligning and mirroring give different results that can be told apart.
  return {{-6, 0, 0}, {-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, {0, 3, 0}, {4, 0, 0}, {6, 0, 0}};
}

// Starts from two curves with other modes, so leftovers of the longer lists would show.
TEST(BezierSplineEditTest, ResetGivesTheDefaultCurve) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Aligned, Mode::Mirrored, Mode::Free}, true);
  s.Reset();
  EXPECT_EQ((std::vector<glm::vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), s.Points());
  EXPECT_EQ((std::vector<Mode>{Mode::Free, Mode::Free}), s.Modes());
  EXPECT_EQ(4, s.ControlPointCount());
  EXPECT_EQ(1, s.CurveCount());
  EXPECT_TRUE(s.IsNeedingUpdate());
}

// A point's mode is found at (index + 1) / 3 in whole numbers: points 2, 3 and 4 give 1, and
// points 5 and 6 give 2.
TEST(BezierSplineEditTest, ModeOfAPointIsItsJoints) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Mirrored, Mode::Aligned}, false);
  const Mode expected[] = {Mode::Free,     Mode::Free,    Mode::Mirrored, Mode::Mirrored,
                           Mode::Mirrored, Mode::Aligned, Mode::Aligned};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(expected[i], s.GetControlPointMode(i)) << i;
}

TEST(BezierSplineEditTest, MirroredReflectsTheMovedHandleThroughTheJoint) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Mirrored, Mode::Free}, false);
  const glm::vec3 v(-1, 2, 0.5f);
  s.SetControlPoint(2, v);
  EXPECT_EQ(v, s.GetControlPoint(2));
  // The reflection is 2 * joint - v, which is plain -v because the joint lies at the origin.
  EXPECT_EQ(-v, s.GetControlPoint(4));
  s.SetControlPoint(4, {3, 0, 0});  // the handle after the joint moved: the one before follows
  EXPECT_EQ(glm::vec3(-3, 0, 0), s.GetControlPoint(2));
}

// Aligned copies only the direction. Handle 4 swings from (0, 3, 0) to (3, 0, 0), opposite handle
// 2, and stays 3 units from the joint although handle 2 is only 2 away.
TEST(BezierSplineEditTest, AlignedTurnsTheOppositeHandleKeepingItsDistance) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Free, Mode::Free}, false);
  s.SetControlPointMode(3, Mode::Aligned);  // joint: the handle after it is enforced
  ExpectVec({3, 0, 0}, s.GetControlPoint(4));
  // This also turns handle 2 to point down, so the next line has to move it back and thereby swing
  // handle 4 again.
  s.SetControlPoint(4, {0, 3, 0});
  s.SetControlPoint(2, {-2, 0, 0});
  ExpectVec({3, 0, 0}, s.GetControlPoint(4));
}

TEST(BezierSplineEditTest, SettingAModeEnforcesIt) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Free, Mode::Free}, false);
  s.SetControlPointMode(4, Mode::Mirrored);  // handle after the joint is the fixed one
  EXPECT_EQ(Mode::Mirrored, s.Modes()[1]);
  // Mirrored takes over the length as well: handle 2 was 2 units from the joint and is now 3.
  EXPECT_EQ(glm::vec3(0, -3, 0), s.GetControlPoint(2));
  EXPECT_EQ(glm::vec3(0, 3, 0), s.GetControlPoint(4));
}

// The first and last joints of an open spline have a single handle, so no mode may move anything
// there. The middle joint is Free, so it cannot cause a change either.
TEST(BezierSplineEditTest, OpenEndsHaveNoOppositeHandle) {
  for (const Mode mode : {Mode::Free, Mode::Aligned, Mode::Mirrored}) {
    SplineWorld world;
    BezierSpline& s = world.spline();
    s.Load(TwoCurves(), {mode, Mode::Free, mode}, false);
    const auto before = s.Points();
    // Points 0 and 1 belong to the first joint, 5 and 6 to the last.
    for (const int i : {0, 1, 5, 6})
      s.EnforceMode(i);
    EXPECT_EQ(before, s.Points());
    s.SetControlPoint(1, {-4, 1, 0});
    EXPECT_EQ(glm::vec3(-6, 0, 0), s.GetControlPoint(0));
    EXPECT_EQ(before[2], s.GetControlPoint(2));
  }
}

TEST(BezierSplineEditTest, MovingAJointOfAnOpenSplineCarriesBothHandles) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Free, Mode::Free}, false);
  const glm::vec3 delta(1, 1, 1);
  // The joint starts at the origin, so its new position is also the distance it moves, and both
  // handles must shift by the same amount.
  s.SetControlPoint(3, delta);
  EXPECT_EQ(glm::vec3(-2, 0, 0) + delta, s.GetControlPoint(2));
  EXPECT_EQ(glm::vec3(0, 3, 0) + delta, s.GetControlPoint(4));
  s.SetControlPoint(0, {-6, 0, 2});  // the first joint has only the handle after it
  EXPECT_EQ(glm::vec3(-4, 0, 2), s.GetControlPoint(1));
  s.SetControlPoint(6, {6, 1, 0});
  EXPECT_EQ(glm::vec3(4, 1, 0), s.GetControlPoint(5));
  // The spline is open, so moving the last joint must leave the first one alone.
  EXPECT_EQ(glm::vec3(-6, 0, 2), s.GetControlPoint(0));
}

TEST(BezierSplineEditTest, MovingJointZeroOfALoopMovesTheSeam) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  auto points = TwoCurves();
  // The ends are made to coincide before loading, so the loop starts out closed.
  points[6] = points[0];
  s.Load(points, {Mode::Free, Mode::Free, Mode::Free}, true);
  const glm::vec3 target(-6, 2, 0), delta(0, 2, 0);
  // Moves the seam up by 2. Both copies of the joint follow, together with handle 1 after it and
  // handle 5 before it; joint 3 does not belong to the seam and stays.
  s.SetControlPoint(0, target);
  EXPECT_EQ(target, s.GetControlPoint(0));
  EXPECT_EQ(target, s.GetControlPoint(6));
  EXPECT_EQ(points[1] + delta, s.GetControlPoint(1));
  EXPECT_EQ(points[5] + delta, s.GetControlPoint(5));
  EXPECT_EQ(points[3], s.GetControlPoint(3));

  // Undoes the move from the other end of the list, so the seam must behave the same through
  // either index.
  s.SetControlPoint(6, {-6, 0, 0});
  EXPECT_EQ(glm::vec3(-6, 0, 0), s.GetControlPoint(0));
  EXPECT_EQ(points[1], s.GetControlPoint(1));
  EXPECT_EQ(points[5], s.GetControlPoint(5));
}

TEST(BezierSplineEditTest, MirroredSeamOfALoopWrapsAround) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  auto points = TwoCurves();
  points[6] = points[0];
  s.Load(points, {Mode::Mirrored, Mode::Free, Mode::Mirrored}, true);
  // The seam is at (-6, 0, 0), so an offset of (0, 0, 1) on one side becomes (0, 0, -1) on the
  // other.
  s.SetControlPoint(1, {-6, 0, 1});  // the handle after joint 0; the one before the end follows
  EXPECT_EQ(glm::vec3(-6, 0, -1), s.GetControlPoint(5));
  s.SetControlPoint(5, {-5, 0, 0});  // handle before the last joint: handle 1 is enforced
  EXPECT_EQ(glm::vec3(-7, 0, 0), s.GetControlPoint(1));
}

// The first and last modes describe the same joint of a loop, so setting either one must write
// both.
TEST(BezierSplineEditTest, LoopModesStayEqualAtTheSeam) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  auto points = TwoCurves();
  points[6] = points[0];
  s.Load(points, {Mode::Free, Mode::Free, Mode::Free}, true);
  s.SetControlPointMode(0, Mode::Aligned);
  EXPECT_EQ(Mode::Aligned, s.Modes()[2]);
  s.SetControlPointMode(6, Mode::Mirrored);
  EXPECT_EQ(Mode::Mirrored, s.Modes()[0]);
}

TEST(BezierSplineEditTest, TurningLoopOnClosesTheChain) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Mirrored, Mode::Free, Mode::Free}, false);
  s.SetLoop(true);
  EXPECT_TRUE(s.Loop());
  EXPECT_EQ(Mode::Mirrored, s.Modes()[2]);
  EXPECT_EQ(s.GetControlPoint(0), s.GetControlPoint(6));
  // The last point jumped onto the first; the handle after the seam mirrors the one before it.
  EXPECT_EQ(glm::vec3(4, 0, 0), s.GetControlPoint(5));
  // Reflecting handle 5 through the seam: 2 * -6 - 4 = -16.
  EXPECT_EQ(glm::vec3(-16, 0, 0), s.GetControlPoint(1));
  // Opening the loop again does not pull the ends apart; the last point stays where closing put
  // it.
  s.SetLoop(false);
  EXPECT_FALSE(s.Loop());
  EXPECT_EQ(s.GetControlPoint(0), s.GetControlPoint(6));
}

TEST(BezierSplineEditTest, AddCurveExtendsAlongTheEndDirection) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.AddCurve();
  ASSERT_EQ(7, s.ControlPointCount());
  EXPECT_EQ(2, s.CurveCount());
  // From the old end at 4 the new points advance by 1.5, 3 and 4.5, giving 5.5, 8.5 and 13.
  EXPECT_EQ(glm::vec3(5.5f, 0, 0), s.GetControlPoint(4));
  EXPECT_EQ(glm::vec3(8.5f, 0, 0), s.GetControlPoint(5));
  EXPECT_EQ(glm::vec3(13, 0, 0), s.GetControlPoint(6));
  EXPECT_EQ(3u, s.Modes().size());
}

TEST(BezierSplineEditTest, AddCurveEnforcesTheOldEndJoint) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.SetControlPointMode(3, Mode::Mirrored);  // an open end: nothing to enforce yet
  EXPECT_EQ(glm::vec3(3, 0, 0), s.GetControlPoint(2));
  s.AddCurve();
  // The new end takes over the mode of the old one.
  EXPECT_EQ((std::vector<Mode>{Mode::Free, Mode::Mirrored, Mode::Mirrored}), s.Modes());
  // Now an inner joint: the handle after it mirrors handle 2.
  EXPECT_EQ(glm::vec3(5, 0, 0), s.GetControlPoint(4));
  EXPECT_EQ(glm::vec3(13, 0, 0), s.GetControlPoint(6));
}

TEST(BezierSplineEditTest, AddCurveOnALoopKeepsTheLastPointOnTheFirst) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  auto points = TwoCurves();
  points[6] = points[0];
  s.Load(points, {Mode::Aligned, Mode::Free, Mode::Aligned}, true);
  s.AddCurve();
  // Three points and one mode are added, so the seam now joins points 0 and 9, and the old last
  // point has become an inner joint.
  ASSERT_EQ(10, s.ControlPointCount());
  EXPECT_EQ(s.GetControlPoint(0), s.GetControlPoint(9));
  EXPECT_EQ(4u, s.Modes().size());
  EXPECT_EQ(s.Modes().front(), s.Modes().back());
}

TEST(BezierSplineEditTest, ReverseFlipsThePointsOnly) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.Load(TwoCurves(), {Mode::Free, Mode::Mirrored, Mode::Aligned}, false);
  s.UpdateSpline();
  s.Reverse();
  EXPECT_EQ(glm::vec3(6, 0, 0), s.GetControlPoint(0));
  // Point i receives old point 6 - i, so index 2 now holds what was at 4. Modes keep their order
  // and so end up at different joints.
  EXPECT_EQ(glm::vec3(0, 3, 0), s.GetControlPoint(2));
  EXPECT_EQ((std::vector<Mode>{Mode::Free, Mode::Mirrored, Mode::Aligned}), s.Modes());
  // The update above cleared the flag, and Reverse does not raise it.
  EXPECT_FALSE(s.IsNeedingUpdate());
}

TEST(BezierSplineEditTest, WorldPointsAreStoredInLocalSpace) {
  SplineWorld world;
  auto& t = world.object().transform();
  t.SetPosition({10, 0, 0});
  t.SetLocalScale({2, 2, 2});
  BezierSpline& s = world.spline();
  s.SetControlPoint(2, {14, 2, 0}, Space::World);
  // World to local takes off the position and then divides by the scale: (14 - 10) / 2 = 2 and 2 /
  // 2 = 1.
  ExpectVec({2, 1, 0}, s.GetControlPoint(2));
}

TEST(BezierSplineEditTest, EveryEditThatMovesAPointNeedsAnUpdate) {
  SplineWorld world;
  BezierSpline& s = world.spline();
  s.UpdateSpline();
  // Free enforces nothing, so no point is written and the flag stays down.
  s.SetControlPointMode(1, Mode::Free);
  EXPECT_FALSE(s.IsNeedingUpdate());
  s.SetControlPoint(1, {2, 1, 0});
  EXPECT_TRUE(s.IsNeedingUpdate());
  s.UpdateSpline();
  s.AddCurve();
  EXPECT_FALSE(s.IsNeedingUpdate());  // appending moves no existing point
  // After AddCurve point 3 is an inner joint, so the new mode does act on a handle.
  s.SetControlPointMode(3, Mode::Aligned);
  EXPECT_TRUE(s.IsNeedingUpdate());
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
