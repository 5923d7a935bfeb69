/*
 * Drives the player's rocket stack frame by frame in a simulated world and checks how rockets are
 * stacked, launched, flown and lost. StackWorld collects its rockets by direct calls and lets the
 * placement tweens finish, so a test begins with a settled stack. Launches then come either from
 * LaunchOneRocket or from EnteredPhaseChanger followed by frames, with LaunchTimes noting when the
 * stack shrinks. Results are read from the controller and from lists that PlayerTestWorld fills,
 * such as counts, launchedAt and phases.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "tests/game/player/PlayerTestWorld.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::FakeObstacle;
using testing::PlayerTemplateOptions;
using testing::PlayerTestWorld;

constexpr float kFrame = 1.0f / 60.0f;

platform::Transform* Slot(VantorPlayerEntity& player, int index) {
  return player.transform().Find("Stack/Slot " + std::to_string(index));
}

void ExpectNear(const glm::vec3& expected, const glm::vec3& actual, float tolerance = 1e-4f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A prepared player standing at the start of a straight track, with `rockets` collected.
struct StackWorld {
  // The track has to exist before Prepare places the player on it. stacked keeps collection order,
  // so stacked[0] is the oldest rocket and stacked.back() the newest.
  explicit StackWorld(int rockets, const PlayerTemplateOptions& options = {}) : world(options) {
    BezierSpline& track = world.MakeStraightTrack(60.0f);
    player = &world.Prepare(&track, 0.0f, 0.0f);
    for (int i = 0; i < rockets; ++i) {
      stacked.push_back(&world.MakeRocket({3.0f, 0.0f, -4.0f - static_cast<float>(i)}));
      player->CollectMe(*stacked.back());
    }
    world.RunSeconds(0.3);  // the placement tweens
  }
  PlayerRocketStackController& Stack() { return player->RocketStackController(); }

  // Runs frames for `seconds`, returning the game times at which the stack shrank by a launch.
  std::vector<double> LaunchTimes(double seconds, const std::function<void(int)>& onLaunch = {}) {
    std::vector<double> times;
    const double end = world.Now() + seconds;
    int count = Stack().StackedRocketCount();
    // The small slack keeps rounding in the summed frame times from adding one frame too many.
    while (world.Now() < end - 1e-9) {
      world.engine.RunFrame();
      // The count is compared once per frame, so a time is that of the frame's end, and two
      // rockets lost in one frame would give one entry.
      if (Stack().StackedRocketCount() < count) {
        times.push_back(world.Now());
        // The callback gets a number starting at 1 and runs between frames, so what it changes is
        // first seen by the next frame.
        if (onLaunch) onLaunch(static_cast<int>(times.size()));
      }
      count = Stack().StackedRocketCount();
    }
    return times;
  }

  PlayerTestWorld world;
  VantorPlayerEntity* player = nullptr;
  // Plain pointers, which dangle once a rocket is destroyed. Tests that expect a rocket to go hold
  // a platform::Ref to it instead.
  std::vector<Rocket*> stacked;
};

// Each rocket sits 0.4 above the one collected after it. With three rockets the local heights are
// 0.8, 0.4 and 0, so a new rocket lifts the older ones.
TEST(RocketStackTest, ThreeCollectedRocketsStackWithTheNewestAtTheBottom) {
  StackWorld s(3);
  const float h = 0.4f;
  EXPECT_EQ((std::vector<int>{1, 2, 3}), s.world.counts);
  EXPECT_EQ(3, s.world.collected);
  ASSERT_EQ(3, s.Stack().StackedRocketCount());
  for (int i = 0; i < 3; ++i) {
    Rocket& r = *s.stacked[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.Stack().StackedRocket(i), &r);
    EXPECT_EQ(Slot(*s.player, i), r.transform().parent()) << i;
    ExpectNear({0.0f, h * static_cast<float>(2 - i), 0.0f}, r.transform().localPosition());
    // A w of 1 or -1 both mean no rotation, hence the absolute value.
    EXPECT_NEAR(1.0f, std::abs(r.transform().localRotation().w), 1e-5f);
    EXPECT_EQ(Rocket::State::Collected, r.GetState());
    EXPECT_TRUE(r.Body()->isKinematic());
  }
  EXPECT_NEAR(0.5f + 3 * h, s.player->MovementHandler().TargetHeight(), 1e-5f);
  // After collecting, the follow target is the top slot, while after a launch the next test
  // expects the oldest rocket's own transform.
  EXPECT_EQ(Slot(*s.player, 0), s.player->MovementHandler().RocketToFollow());

  // Collecting a stacked rocket again changes nothing.
  s.player->CollectMe(*s.stacked[1]);
  EXPECT_EQ(3, s.Stack().StackedRocketCount());
  EXPECT_EQ(3u, s.world.counts.size());
  EXPECT_EQ(3, s.world.collected);
  EXPECT_NEAR(0.5f + 3 * h, s.player->MovementHandler().TargetHeight(), 1e-5f);
}

TEST(RocketStackTest, LaunchingTakesTheNewestAndTheRestMoveDown) {
  StackWorld s(3);
  const float h = 0.4f;
  s.Stack().LaunchOneRocket(1234);
  Rocket& launched = *s.stacked[2];
  EXPECT_EQ(Rocket::State::Flying, launched.GetState());
  EXPECT_EQ(1234, launched.TargetID());
  EXPECT_EQ(nullptr, launched.transform().parent());
  EXPECT_FALSE(launched.Body()->isKinematic());
  EXPECT_FALSE(launched.Body()->useGravity());
  EXPECT_EQ(2, s.world.counts.back());
  EXPECT_NEAR(0.5f + 2 * h, s.player->MovementHandler().TargetHeight(), 1e-5f);
  EXPECT_EQ(&s.stacked[0]->transform(), s.player->MovementHandler().RocketToFollow());
  // The remaining rockets reach their new places by tween: from 0.8 to 0.4 and from 0.4 to 0.
  s.world.RunSeconds(0.3);
  ExpectNear({0.0f, h, 0.0f}, s.stacked[0]->transform().localPosition());
  ExpectNear({0.0f, 0.0f, 0.0f}, s.stacked[1]->transform().localPosition());

  // Launching from an empty stack does nothing.
  s.Stack().LaunchOneRocket(1);
  s.Stack().LaunchOneRocket(1);
  const auto events = s.world.counts.size();
  s.Stack().LaunchOneRocket(1);
  EXPECT_EQ(0, s.Stack().StackedRocketCount());
  EXPECT_EQ(events, s.world.counts.size());
  EXPECT_EQ(nullptr, s.player->MovementHandler().RocketToFollow());
  EXPECT_NEAR(0.5f, s.player->MovementHandler().TargetHeight(), 1e-5f);
}

// There are 15 slots, indexed 0 to 14. The rocket with index 15 has none and hangs directly under
// Rockets, still at the bottom with local height 0, which raises the oldest to 15 * 0.4 = 6.
TEST(RocketStackTest, TheSixteenthRocketGoesUnderTheRocketParent) {
  StackWorld s(16);
  const float h = 0.4f;
  std::vector<int> expected;
  for (int i = 1; i <= 16; ++i)
    expected.push_back(i);
  EXPECT_EQ(expected, s.world.counts);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(Slot(*s.player, i), s.stacked[static_cast<std::size_t>(i)]->transform().parent());
  platform::Transform* parent = s.player->transform().Find("Rockets");
  ASSERT_NE(nullptr, parent);
  EXPECT_EQ(parent, s.stacked[15]->transform().parent());
  ExpectNear({0.0f, 0.0f, 0.0f}, s.stacked[15]->transform().localPosition());
  ExpectNear({0.0f, 15 * h, 0.0f}, s.stacked[0]->transform().localPosition());

  // Launching the 16th puts the 15th at the bottom, still in its slot.
  s.Stack().LaunchOneRocket(7);
  EXPECT_EQ(Slot(*s.player, 14), s.stacked[14]->transform().parent());
  EXPECT_EQ(15, s.world.counts.back());
}

TEST(RocketStackTest, TheStackJointsDampLessTowardsTheTop) {
  PlayerTestWorld world;
  VantorPlayerEntity& player = world.Player();
  for (int i = 0; i < 15; ++i) {
    auto* damped = Slot(player, i)->GetComponent<platform::DampedTransform>();
    ASSERT_NE(nullptr, damped);
    // Falls in equal steps with the index: slot 0 has 0.5, slot 7 has 0.5 * 8 / 15 = 0.267 and
    // slot 14 has 0.033.
    EXPECT_NEAR(0.5f * static_cast<float>(15 - i) / 15.0f, damped->dampPosition(), 1e-6f) << i;
  }
}

TEST(RocketStackTest, LaunchCadenceDependsOnTheObstacleAhead) {
  struct Case {
    const char* name;
    int layer;
    double interval;  // seconds between launches
  };
  // In 2.6 s the stone allows about four launches, and the container can use up all eight rockets,
  // so both cases give at least two intervals to compare.
  for (const Case& c : {Case{"stone", GameLayers::DESTROYABLE, 0.8},
                        Case{"container", GameLayers::CONTAINER, 0.3}}) {
    SCOPED_TRACE(c.name);
    StackWorld s(8);
    FakeObstacle& obstacle = s.world.MakeObstacle("Obstacle", {0.0f, 0.5f, 8.0f}, c.layer);
    s.world.engine.RunFrame();
    const double entered = s.world.Now();
    s.player->EnteredPhaseChanger();
    const std::vector<double> times = s.LaunchTimes(2.6);
    ASSERT_GE(times.size(), 3u);
    EXPECT_NEAR(entered + kFrame, times[0], 1e-6);  // the first launch comes at once
    for (std::size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR(c.interval, times[i] - times[i - 1], kFrame + 1e-6) << "launch " << i;
    EXPECT_EQ(obstacle.gameObject().GetInstanceID(), s.Stack().LastObstacleID());
    EXPECT_EQ(c.layer == GameLayers::CONTAINER, s.Stack().IsContainerAhead());
    EXPECT_FALSE(obstacle.hits.empty());
  }
}

TEST(RocketStackTest, ANewObstacleIsTargetedAsSoonAsTheDelayHasPassed) {
  StackWorld s(6);
  FakeObstacle& first = s.world.MakeObstacle("First", {0.0f, 0.5f, 5.0f}, GameLayers::DESTROYABLE);
  FakeObstacle& second =
      s.world.MakeObstacle("Second", {0.0f, 0.5f, 9.0f}, GameLayers::DESTROYABLE);
  s.world.engine.RunFrame();
  s.player->EnteredPhaseChanger();
  std::vector<std::int32_t> targets;
  const std::vector<double> times = s.LaunchTimes(1.0, [&](int launch) {
    targets.push_back(s.Stack().LastObstacleID());
    // With the first obstacle gone, the second is the next one ahead. It differs from the last
    // target, so the launch follows after 0.3 s, not after the 0.8 s that a repeated target of
    // this layer gets.
    if (launch == 1) first.gameObject().SetActive(false);
  });
  ASSERT_GE(times.size(), 2u);
  EXPECT_NEAR(0.3, times[1] - times[0], kFrame + 1e-6);
  EXPECT_EQ(first.gameObject().GetInstanceID(), targets[0]);
  EXPECT_EQ(second.gameObject().GetInstanceID(), targets[1]);
  ASSERT_GE(s.world.launchedAt.size(), 2u);
  EXPECT_EQ(targets[0], s.world.launchedAt[0]);
  EXPECT_EQ(targets[1], s.world.launchedAt[1]);
}

// The container interval is 0.3 s. Staying in the zone, 0.05 s and 0.2 s add up to 0.25 s, so no
// second launch falls in the window. Leaving sets the timer to zero, so coming back launches on
// the next frame, and the rest of the 0.2 s is too short for another.
TEST(RocketStackTest, LeavingTheZoneResetsTheLaunchTimer) {
  for (const bool leaveAndComeBack : {false, true}) {
    SCOPED_TRACE(leaveAndComeBack);
    StackWorld s(6);
    s.world.MakeObstacle("Container", {0.0f, 0.5f, 8.0f}, GameLayers::CONTAINER);
    s.world.engine.RunFrame();
    s.player->EnteredPhaseChanger();
    ASSERT_EQ(1u, s.LaunchTimes(3 * kFrame).size());
    if (leaveAndComeBack) {
      // The same call enters and leaves: it flips the zone state.
      s.player->EnteredPhaseChanger();
      EXPECT_FALSE(s.Stack().InWarZone());
      EXPECT_FLOAT_EQ(0.0f, s.Stack().RemainingTimeToLaunchRocket());
      // Outside the zone nothing launches and the timer stands still.
      EXPECT_TRUE(s.LaunchTimes(0.5).empty());
      EXPECT_FLOAT_EQ(0.0f, s.Stack().RemainingTimeToLaunchRocket());
      s.player->EnteredPhaseChanger();
    }
    const double now = s.world.Now();
    const std::vector<double> times = s.LaunchTimes(0.2);
    if (leaveAndComeBack) {
      ASSERT_EQ(1u, times.size());
      EXPECT_NEAR(now + kFrame, times[0], 1e-6);
    } else {
      EXPECT_TRUE(times.empty());
    }
    const std::vector<bool> phases = leaveAndComeBack ? std::vector<bool>{false, true, false, true}
                                                      : std::vector<bool>{false, true};
    EXPECT_EQ(phases, s.world.phases);
  }
}

TEST(RocketStackTest, AFlyingRocketPassesOtherObstaclesEarlyInItsFlight) {
  struct Case {
    float otherAt;  // z of an obstacle in the flight path that the detector does not see
    bool otherHit;
  };
  PlayerTemplateOptions options;
  // The mask holds one bit per layer. With just the destroyable bit set, the detector picks the
  // target at z 8 and overlooks the container that stands nearer.
  options.obstacleLayer = 1u << GameLayers::DESTROYABLE;
  // At 10 units per second the rocket reaches z 1.2 after 0.12 s and z 4.2 after 0.42 s.
  for (const Case& c : {Case{1.5f, false}, Case{4.5f, true}}) {
    SCOPED_TRACE(c.otherAt);
    StackWorld s(1, options);
    FakeObstacle& target =
        s.world.MakeObstacle("Target", {0.0f, 0.5f, 8.0f}, GameLayers::DESTROYABLE);
    FakeObstacle& other =
        s.world.MakeObstacle("Other", {0.0f, 0.0f, c.otherAt}, GameLayers::CONTAINER);
    s.world.engine.RunFrame();
    s.player->EnteredPhaseChanger();
    ASSERT_EQ(1u, s.LaunchTimes(kFrame).size());
    platform::Ref<Rocket> rocket(s.stacked[0]);
    EXPECT_EQ(target.gameObject().GetInstanceID(), rocket->TargetID());
    s.world.RunSeconds(1.5);
    // Exactly one of the two is hit. The container at 1.5 is passed and the target takes the hit,
    // while the one at 4.5 stops the rocket before the target.
    EXPECT_EQ(c.otherHit ? 1u : 0u, other.hits.size());
    EXPECT_EQ(c.otherHit ? 0u : 1u, target.hits.size());
    EXPECT_EQ(
        std::vector<DamageableType>{c.otherHit ? DamageableType::Container : DamageableType::Stone},
        s.world.hitTypes);
    EXPECT_EQ(std::vector<std::int32_t>{target.gameObject().GetInstanceID()}, s.world.launchedAt);
    EXPECT_FALSE(rocket.IsSet());  // killed by its hit
  }
}

TEST(RocketStackTest, AFlyingRocketThatHitsNothingRemovesItselfAfterItsFlightTime) {
  StackWorld s(1);
  FakeObstacle& target =
      s.world.MakeObstacle("Target", {0.0f, 0.5f, 8.0f}, GameLayers::DESTROYABLE);
  s.world.engine.RunFrame();
  s.player->EnteredPhaseChanger();
  const std::vector<double> times = s.LaunchTimes(kFrame);
  ASSERT_EQ(1u, times.size());
  target.gameObject().SetActive(false);
  platform::Ref<Rocket> rocket(s.stacked[0]);
  // The two checks bracket the end of the flight: the rocket is still there about 1.95 s after
  // launch and gone 0.1 s later. At 10 units per second, 1.9 s carries it some 19 units, past the
  // 15 asked for.
  s.world.RunSeconds(1.95);
  ASSERT_TRUE(rocket.IsSet());
  EXPECT_GT(rocket->FlyTimeElapsed(), 1.9f);
  EXPECT_GT(rocket->transform().position().z, 15.0f);  // flew on past where the target stood
  s.world.RunSeconds(0.1);
  EXPECT_FALSE(rocket.IsSet());
  EXPECT_TRUE(target.hits.empty());
}

TEST(RocketStackTest, AStackedRocketThatBrushesAnObstacleDamagesItAndLeavesTheStack) {
  StackWorld s(3);
  const float h = 0.4f;
  platform::Ref<Rocket> bottom(s.stacked[2]);
  // Read once the tweens are done. The bottom rocket is at local height 0 and the next one 0.4
  // above it, so a small obstacle beside this point meets the bottom one.
  const glm::vec3 at = bottom->transform().position();
  FakeObstacle& obstacle = s.world.MakeObstacle("Rock", at + glm::vec3(0.25f, 0.0f, 0.0f),
                                                GameLayers::DESTROYABLE, glm::vec3(0.2f));
  // The rocket above drops to the same spot, so an obstacle that stayed could be brushed again and
  // cost a second rocket.
  obstacle.vanishOnHit = true;
  s.world.RunSeconds(0.1);
  EXPECT_EQ((std::vector<int>{1}), obstacle.hits);
  EXPECT_FALSE(bottom.IsSet());
  EXPECT_EQ(2, s.Stack().StackedRocketCount());
  EXPECT_EQ(2, s.world.counts.back());
  EXPECT_NEAR(0.5f + 2 * h, s.player->MovementHandler().TargetHeight(), 1e-5f);
  s.world.RunSeconds(0.3);
  ExpectNear({0.0f, h, 0.0f}, s.stacked[0]->transform().localPosition());
  ExpectNear({0.0f, 0.0f, 0.0f}, s.stacked[1]->transform().localPosition());
  EXPECT_EQ(Rocket::State::Collected, s.stacked[1]->GetState());
}

TEST(RocketStackTest, RidingCollectsRocketsAndPhaseChangersSwitchTheZoneOnce) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(20.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 2.0f);
  Rocket& rocket = world.MakeRocket({0.0f, 0.0f, 3.0f});
  PhaseChanger& in = world.MakePhaseChanger({0.0f, 0.5f, 6.0f});
  PhaseChanger& out = world.MakePhaseChanger({0.0f, 0.5f, 10.0f});
  player.HandleDragStart({100.0f, 100.0f});
  std::vector<std::pair<bool, float>> zoneAt;  // (entered, distance)
  // Subscribed after Prepare, so this list misses the initial false that world.phases holds and
  // has two entries to its three.
  GameplayEvents::OnAttackPhaseUpdated.Subscribe(&zoneAt, [&](bool entered) {
    zoneAt.emplace_back(entered, player.MovementHandler().ElapsedDistance());
  });
  while (world.events.empty())
    world.engine.RunFrame();
  EXPECT_EQ((std::vector<std::string>{"completed"}), world.events);
  EXPECT_EQ(1, world.collected);
  EXPECT_EQ(Rocket::State::Collected, rocket.GetState());
  EXPECT_EQ(1, player.RocketStackController().StackedRocketCount());
  EXPECT_EQ((std::vector<bool>{false, true, false}), world.phases);
  ASSERT_EQ(2u, zoneAt.size());
  EXPECT_NEAR(6.0f, zoneAt[0].second, 1.0f);
  EXPECT_NEAR(10.0f, zoneAt[1].second, 1.0f);
  EXPECT_FALSE(player.RocketStackController().InWarZone());
  EXPECT_FALSE(player.MovementHandler().InAttackPhase());
  // A used phase changer has its collider switched off, so touching it again cannot flip the zone
  // back.
  EXPECT_FALSE(in.GetComponent<platform::Collider>()->enabled());
  EXPECT_FALSE(out.GetComponent<platform::Collider>()->enabled());
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
