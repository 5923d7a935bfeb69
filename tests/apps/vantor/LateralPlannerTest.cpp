#include "game/autoplay/LateralPlanner.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

namespace vantor::app {
namespace {

using Box = LateralPlanner::Box;
using Pickup = LateralPlanner::Pickup;
using Zone = LateralPlanner::Zone;

// Owns the lists that a request merely points to, so it has to outlive the Plan call. Tests may
// change the lists between calls, but a request made earlier sees those changes.
struct Road {
  std::vector<Zone> zones;
  std::vector<Box> blocked;
  std::vector<Box> lanes;
  std::vector<Pickup> pickups;

  LateralPlanner::Request At(float distance, float shift, float perMetre = 0.5f) const {
    LateralPlanner::Request r;
    r.distance = distance;
    r.shift = shift;
    r.end = 100.0f;
    r.shiftPerMetre = perMetre;
    // Zones make no difference by default; a test that wants them to must raise this rate itself.
    r.shiftPerMetreInZone = perMetre;
    r.zones = &zones;
    r.blocked = &blocked;
    r.lanes = &lanes;
    r.pickups = &pickups;
    return r;
  }
};

// The shifts the plan passes through between two distances, sampled finely.
std::vector<float> ShiftsBetween(const LateralPlanner& p, float d0, float d1) {
  std::vector<float> s;
  // The small slack keeps the last sample at d1 when the repeated additions of 0.05 have drifted
  // slightly above it.
  for (float d = d0; d <= d1 + 1e-4f; d += 0.05f)
    s.push_back(p.ShiftAt(d));
  return s;
}

// Every plan: inside the band, starting where the rider is, and no faster sideways than the
// finger allows between two steps.
void ExpectRideable(const LateralPlanner& p, float shift, float perMetre) {
  const auto& s = p.settings();
  EXPECT_FLOAT_EQ(p.StepShift(0), shift);
  // The finger's travel in one step, plus half a cell for rounding to the grid. At 0.5 per metre
  // and 0.5 m a step that is 0.25 plus half a cell.
  const float most = perMetre * s.step + 0.5f * s.cell + 1e-4f;
  for (int k = 0; k <= p.steps(); ++k) {
    EXPECT_LE(std::abs(p.StepShift(k)), s.band + 1e-5f) << "step " << k;
    if (k > 0) {
      EXPECT_LE(std::abs(p.StepShift(k) - p.StepShift(k - 1)), most) << "step " << k;
    }
  }
}

TEST(LateralPlannerTest, AnEmptyRoadKeepsTheFingerStill) {
  LateralPlanner planner;
  Road road;
  // A plan that drifted towards the middle would pass at 0 but fail at 1 and -1.9.
  for (const float shift : {0.0f, 1.0f, -1.9f}) {
    const float cost = planner.Plan(road.At(3.0f, shift));
    EXPECT_LT(cost, LateralPlanner::kLaneCost);
    for (int k = 0; k <= planner.steps(); ++k)
      EXPECT_NEAR(planner.StepShift(k), shift, 1e-5f) << shift << " at step " << k;
  }
}

TEST(LateralPlannerTest, RidesRoundWhatBlocksTheWayAndOnlyAsFastAsAFinger) {
  struct Case {
    const char* name;
    float shift;
    Box box;
    // Where the plan must be while passing the box: above `above` or below `below`.
    float above, below;
  };
  // A bound of 99 or -99 is out of reach and closes that side. The second case thus accepts shifts
  // above 0.2 alone, while the first accepts either side of the stone.
  const std::vector<Case> cases = {
      {"centre stone, rider in the middle", 0.0f, {10.0f, 11.5f, -1.0f, 1.0f}, 1.0f, -1.0f},
      {"stone on the left half", -1.5f, {8.0f, 9.0f, -1.9f, 0.2f}, 0.2f, -99.0f},
      {"stone on the right half", 1.5f, {8.0f, 9.0f, -0.3f, 1.9f}, 99.0f, -0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LateralPlanner planner;
    Road road;
    road.blocked.push_back(c.box);
    const float cost = planner.Plan(road.At(0.0f, c.shift));
    EXPECT_LT(cost, LateralPlanner::kLaneCost);
    ExpectRideable(planner, c.shift, 0.5f);
    // Sampling between the steps as well catches a plan that cuts a corner of the box.
    for (const float s : ShiftsBetween(planner, c.box.d0, c.box.d1))
      EXPECT_TRUE(s > c.above || s < c.below) << s;
  }
}

TEST(LateralPlannerTest, TooLateToSwerveOrNoGapLeftShowsInTheCost) {
  LateralPlanner planner;
  Road near;
  // One metre ahead, half a unit of steering per metre: the rider cannot leave [-1, 1] in time.
  near.blocked.push_back({1.0f, 2.0f, -1.0f, 1.0f});
  EXPECT_GE(planner.Plan(near.At(0.0f, 0.0f)), LateralPlanner::kBlockedCost);
  // Six metres at 0.5 per metre allow 3 units of shift, and just over 1 is needed to clear the
  // box.
  near.blocked[0] = {6.0f, 7.0f, -1.0f, 1.0f};
  EXPECT_LT(planner.Plan(near.At(0.0f, 0.0f)), LateralPlanner::kLaneCost);

  Road wall;
  wall.blocked.push_back({12.0f, 12.6f, -3.0f, 3.0f});
  EXPECT_GE(planner.Plan(wall.At(0.0f, 0.0f)), LateralPlanner::kBlockedCost);
  // A plan with no way through must still respect the band and the finger's speed.
  ExpectRideable(planner, 0.0f, 0.5f);
}

TEST(LateralPlannerTest, DetoursForRocketsItCanReachSafely) {
  LateralPlanner planner;
  Road road;
  // The second rocket needs a swing from 1.0 to -1.0, which is 2 units, and the 6 m between the
  // rockets allow 3.
  road.pickups = {{6.0f, 1.0f, 1.6f}, {12.0f, -1.6f, -1.0f}};
  const float cost = planner.Plan(road.At(0.0f, 0.0f));
  EXPECT_LT(cost, -150.0f) << "both rockets are worth more than the steering";
  ExpectRideable(planner, 0.0f, 0.5f);
  // Somewhere in the step of each rocket the rider's centre crosses its pick-up range.
  auto passes = [&](float d, float s0, float s1) {
    for (const float s : ShiftsBetween(planner, d - planner.settings().step, d))
      if (s >= s0 - 1e-5f && s <= s1 + 1e-5f) return true;
    return false;
  };
  EXPECT_TRUE(passes(6.0f, 1.0f, 1.6f));
  EXPECT_TRUE(passes(12.0f, -1.6f, -1.0f));

  // A rocket behind a box that closes its side is left where it is.
  road.pickups = {{8.0f, 1.2f, 1.8f}};
  // The box covers the rocket's whole range of 1.2 to 1.8, from a metre before it to a metre
  // after.
  road.blocked = {{7.0f, 9.0f, 0.5f, 1.9f}};
  EXPECT_LT(planner.Plan(road.At(0.0f, 0.0f)), LateralPlanner::kLaneCost);
  for (const float s : ShiftsBetween(planner, 7.0f, 9.0f))
    EXPECT_LT(s, 0.5f);
}

TEST(LateralPlannerTest, KeepsToALaneAndFindsNoWayWhenTheLaneIsOutOfReach) {
  LateralPlanner planner;
  Road road;
  // From -0.5 the lane's near edge is 1.1 away, and 5 m allow 2.5.
  road.lanes.push_back({5.0f, 12.0f, 0.6f, 0.9f});
  road.pickups = {{8.0f, -1.9f, -1.2f}};  // tempting, but off the lane
  EXPECT_LT(planner.Plan(road.At(0.0f, -0.5f)), LateralPlanner::kLaneCost);
  ExpectRideable(planner, -0.5f, 0.5f);
  for (const float s : ShiftsBetween(planner, 5.0f, 12.0f)) {
    EXPECT_GE(s, 0.6f - 1e-5f);
    EXPECT_LE(s, 0.9f + 1e-5f);
  }
  // Now half a metre allows 0.25, but the lane's edge is 2.0 away.
  road.lanes[0] = {0.5f, 12.0f, 1.5f, 1.9f};
  EXPECT_GE(planner.Plan(road.At(0.0f, -0.5f)), LateralPlanner::kLaneCost);
}

// Obstacles scaled to 0 or to 1e20 measure as NaN or as enormous extents: the first block
// nothing, the second the whole band, and neither reaches the cell maths as NaN or beyond int
// (which the sanitizer build stops on).
TEST(LateralPlannerTest, BoxesOfNoOrEnormousSizeKeepThePlanRideable) {
  const float nan = std::nanf("");
  LateralPlanner planner;
  Road road;
  road.blocked = {{8.0f, 9.0f, nan, nan}, {10.0f, 11.0f, -1.0f, nan}};
  road.lanes = {{12.0f, 14.0f, nan, 1.0f}};
  EXPECT_LT(planner.Plan(road.At(0.0f, 0.5f)), LateralPlanner::kLaneCost);
  ExpectRideable(planner, 0.5f, 0.5f);

  road.lanes.clear();
  road.blocked = {{12.0f, 12.6f, -1e20f, 1e20f}};
  EXPECT_GE(planner.Plan(road.At(0.0f, 0.0f)), LateralPlanner::kBlockedCost);
  ExpectRideable(planner, 0.0f, 0.5f);
  road.lanes = {{5.0f, 8.0f, -1e20f, -1e20f}};
  road.blocked.clear();
  EXPECT_GE(planner.Plan(road.At(0.0f, 0.0f)), LateralPlanner::kLaneCost)
      << "a lane far off to the side cannot be reached";
}

TEST(LateralPlannerTest, SteersFasterWhereAttackZonesSlowTheRider) {
  Road road;
  road.blocked.push_back({2.5f, 3.5f, -1.0f, 1.0f});
  LateralPlanner planner;
  // At 0.3 per metre the 2.5 m before the box give 0.75, short of the 1 needed. The zone's rate of
  // 0.6 below gives 1.5.
  EXPECT_GE(planner.Plan(road.At(0.0f, 0.0f, 0.3f)), LateralPlanner::kBlockedCost);
  road.zones.push_back({0.0f, 10.0f});
  auto inZone = road.At(0.0f, 0.0f, 0.3f);
  inZone.shiftPerMetreInZone = 0.6f;
  EXPECT_LT(planner.Plan(inZone), LateralPlanner::kLaneCost);
}

TEST(LateralPlannerTest, StopsPlanningAtTheRidesEnd) {
  LateralPlanner planner;
  Road road;
  auto r = road.At(95.0f, 0.5f);
  planner.Plan(r);
  // The request ends at 100, so 5 m remain and fill 10 steps of 0.5 m.
  EXPECT_EQ(planner.steps(), 10);
  // Distances outside the plan are clamped: past its end the last shift holds, before its start
  // the first.
  EXPECT_FLOAT_EQ(planner.ShiftAt(200.0f), planner.StepShift(planner.steps()));
  EXPECT_FLOAT_EQ(planner.ShiftAt(0.0f), 0.5f);
}

TEST(LateralPlannerTest, PlanningAllocatesNothing) {
  LateralPlanner planner;
  Road road;
  road.blocked = {{5.0f, 6.0f, -1.0f, 1.0f}, {14.0f, 15.0f, 0.0f, 1.9f}};
  road.pickups = {{9.0f, 0.5f, 1.0f}};
  road.lanes = {{16.0f, 20.0f, -1.0f, -0.5f}};
  road.zones = {{12.0f, 30.0f}};
  // The first plan may still allocate, so the count is taken after it. Building a request in the
  // loop just copies numbers and addresses.
  planner.Plan(road.At(0.0f, 0.0f));
  const std::size_t before = ::vantor::testing::AllocationCount();
  for (int i = 0; i < 10; ++i)
    planner.Plan(road.At(0.1f * static_cast<float>(i), 0.0f));
  EXPECT_EQ(::vantor::testing::AllocationCount(), before);
}

}  // namespace
}  // namespace vantor::app
