#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "tests/game/player/PlayerTestWorld.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::FakeObstacle;
using testing::PlayerTestWorld;

// A warm-up stretch collects rockets and launches them all at containers; then, inside a second
// attack zone, the rider steers every frame past obstacles the detector sees (triggers, so the
// ride goes on) with nothing left to launch. Those frames must not allocate.
TEST(PlayerAllocationTest, RidingSteeringAndScanningAllocateNothingOnceWarm) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(90.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 2.0f);
  for (int i = 0; i < 4; ++i)
    world.MakeRocket({0.0f, 0.0f, 3.0f + static_cast<float>(i)});
  world.MakePhaseChanger({0.0f, 0.5f, 10.0f});
  world.MakePhaseChanger({0.0f, 0.5f, 30.0f});
  for (const float z : {18.0f, 22.0f, 26.0f})
    world.MakeObstacle("Container", {0.0f, 0.5f, z}, GameLayers::CONTAINER, {4.0f, 2.0f, 0.2f})
        .vanishOnHit = true;
  world.MakePhaseChanger({0.0f, 0.5f, 45.0f});
  for (float z = 52.0f; z < 90.0f; z += 6.0f) {
    FakeObstacle& o = world.MakeObstacle("Gate", {0.0f, 0.5f, z}, GameLayers::DESTROYABLE);
    o.GetComponent<platform::Collider>()->SetTrigger(true);
  }
  player.HandleDragStart({0.0f, 0.0f});
  while (player.MovementHandler().ElapsedDistance() < 48.0f)
    world.engine.RunFrame();
  ASSERT_EQ(4, world.collected);
  ASSERT_EQ(0, player.RocketStackController().StackedRocketCount());
  ASSERT_TRUE(player.RocketStackController().InWarZone());

  const std::size_t before = vantor::testing::AllocationCount();
  int frames = 0;
  int scanned = 0;
  while (player.MovementHandler().ElapsedDistance() < 80.0f && world.events.empty()) {
    player.HandleDrag(frames % 2 == 0 ? 0.01f : -0.01f);
    world.engine.RunFrame();
    scanned += player.RocketStackController().CurrentObstacleID() != -1 ? 1 : 0;
    ++frames;
  }
  const std::size_t allocations = vantor::testing::AllocationCount() - before;
  EXPECT_TRUE(world.events.empty());
  EXPECT_GT(scanned, frames / 2);  // the detector saw the gates most of the way
  EXPECT_EQ(0u, allocations) << "over " << frames << " frames";
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
