#include <cstddef>

#include <gtest/gtest.h>

#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "tests/game/damageables/ObstacleWorld.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::Engine;

// Obstacles standing in a level, a tank turning after the player and a dead stone counting down
// to its removal: none of it may allocate once the scene runs.
TEST_F(ObstacleWorld, StandingObstaclesAllocateNothingPerFrame) {
  VantorPlayerEntity& player = Player();
  Tank* tank = nullptr;
  Stone* dying = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    tank = &MakeObstacle<Tank>("Tank", {0, 0, 10}, 3);
    platform::GameObject& turret = Make("Turret", {0, 1, 10}, &tank->gameObject());
    tank->topPartToRotate = platform::Ref<platform::Transform>(turret.transform());
    tank->rotationSpeed = 2.0f;
    tank->minimumPlayerDistanceToStartRotating = 50.0f;
    MakeObstacle<Stone>("Stone", {3, 0, 10}, 2);
    dying = &MakeObstacle<Stone>("Dying Stone", {-3, 0, 10}, 1, 30.0f);
    auto& barrel = MakeObstacle<BarrelTNT>("Barrel", {6, 0, 10}, 2);
    barrel.explosionLayer = platform::LayerBit(GameLayers::DESTROYABLE);
  }
  player.transform().SetPosition({-20, 0, 0});
  dying->RocketHit(1, {-3, 0, 10});
  engine.RunFrames(30);

  const std::size_t before = vantor::testing::AllocationCount();
  for (int frame = 0; frame < 120; ++frame) {
    player.transform().SetPosition({-20.0f + 0.3f * static_cast<float>(frame), 0, 0});
    engine.RunFrame();
  }
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_NE(tank->topPartToRotate->rotation(), glm::quat(1, 0, 0, 0)) << "the turret turned";
}

// Hits that only count down hit points, and pushes on bodies, allocate nothing either.
TEST_F(ObstacleWorld, HitsThatChangeNoVisibilityAllocateNothing) {
  Player();
  Tank* tank = nullptr;
  BarrelTNT* barrel = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    tank = &MakeObstacle<Tank>("Tank", {0, 0, 10}, 10);
    barrel = &MakeObstacle<BarrelTNT>("Barrel", {4, 0, 10}, 10);
  }
  engine.RunFrames(3);
  const std::size_t before = vantor::testing::AllocationCount();
  tank->RocketHit(1, {0, 0, 10});
  barrel->TNTExploded(1, {0, 0, 10}, 2.0f, 1.0f);
  engine.RunFrames(3);
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_EQ(tank->CurrentHP(), 9);
  EXPECT_EQ(barrel->CurrentHP(), 9);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
