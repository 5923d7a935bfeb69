/*
 * Exercises a tank from its turret to its wreck. Some tests move the player and run frames to
 * watch the turret; others land hits and compare marks, models, events and velocities. Rockets and
 * explosions end differently: a killing rocket swaps the intact model for the damaged one and
 * throws its parts, whereas a killing explosion keeps the intact model and pushes the tank's own
 * body. Velocity checks need Step() after the hit, and those on the thrown parts first subtract
 * one step of gravity.
 */
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/utility/MathUtility.h"
#include "game/damageables/ExplosionPush.h"
#include "game/damageables/Tank.h"
#include "platform/core/MathUtil.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::Engine;

// Angle in degrees between two directions of non-zero length. The clamp keeps a cosine rounded
// just past 1 inside the range of acos; a zero vector cannot be normalized and would yield NaN.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  return glm::degrees(
      std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class TankTest : public ObstacleWorld {
 protected:
  struct Rig {
    Tank* tank = nullptr;
    platform::Transform* turret = nullptr;
    platform::GameObject* intact = nullptr;
    platform::GameObject* damaged = nullptr;
    std::vector<platform::Rigidbody*> parts;
    std::vector<platform::GameObject*> marks;
  };

  // The player is requested before a test makes its tank; tests then move the player through the
  // same call.
  TankTest() { Player(); }

  // Puts turret and marks under the intact model, beside a hidden damaged model with two kinematic
  // parts. Mark indices follow markPositions, and ShownMarks reports those indices.
  Rig MakeTank(std::int32_t hp, const std::vector<glm::vec3>& markPositions = {}) {
    Rig rig;
    Engine::LifecycleBatch batch(engine);
    Tank& t = MakeObstacle<Tank>("Tank", {0, 0, 0}, hp);
    platform::GameObject& intact = Make("Intact", {0, 0, 0}, &t.gameObject());
    platform::GameObject& turret = Make("Turret", {0, 1, 0}, &intact);
    platform::GameObject& damaged = Make("Damaged", {0, 0, 0}, &t.gameObject());
    damaged.SetActive(false);
    for (float x : {-1.0f, 1.0f}) {
      platform::GameObject& part = Make("Part", {x, 3, 0}, &damaged);
      rig.parts.push_back(&AddBody(part, true, false));
      AddBox(part, glm::vec3(0.2f));
      t.damagedTankRigidbodies.emplace_back(*rig.parts.back());
    }
    for (std::size_t i = 0; i < markPositions.size(); ++i) {
      platform::GameObject& mark = Make("Mark " + std::to_string(i), markPositions[i], &intact);
      mark.SetActive(false);
      rig.marks.push_back(&mark);
      t.burnMarks.emplace_back(mark);
    }
    t.topPartToRotate = platform::Ref<platform::Transform>(turret.transform());
    t.tankModel = platform::Ref<platform::GameObject>(intact);
    t.damagedTankModel = platform::Ref<platform::GameObject>(damaged);
    t.blowUpForce = 8.0f;
    t.blowUpSpinForce = 50.0f;
    t.minimumPlayerDistanceToStartRotating = 10.0f;
    rig.tank = &t;
    rig.turret = &turret.transform();
    rig.intact = &intact;
    rig.damaged = &damaged;
    return rig;
  }

  // Reads each mark's own flag. The marks hang under the intact model, so after the blow-up hides
  // that model a lit mark is still listed here.
  static std::vector<int> ShownMarks(const Rig& rig) {
    std::vector<int> shown;
    for (std::size_t i = 0; i < rig.marks.size(); ++i)
      if (rig.marks[i]->activeSelf()) shown.push_back(static_cast<int>(i));
    return shown;
  }
};

// ---- the turret ---------------------------------------------------------------------------------

struct TurretCase {
  std::string name;
  friend void PrintTo(const TurretCase& c, std::ostream* os) { *os << c.name; }
  glm::vec3 player;
  float rotationSpeed;
  int frames;
  float maxDegreesOff;  // from facing along player-to-tank afterwards; < 0: must not turn
};

class TurretTest : public TankTest, public ::testing::WithParamInterface<TurretCase> {};

TEST_P(TurretTest, TurnsTowardThePlayerToTankDirectionOnlyWhileThePlayerIsNear) {
  const TurretCase& c = GetParam();
  Rig rig = MakeTank(3);
  rig.tank->rotationSpeed = c.rotationSpeed;
  Player().transform().SetPosition(c.player);
  const glm::quat before = rig.turret->rotation();
  engine.RunFrames(c.frames);
  // The aim runs from the player to the tank, flattened to the ground: a player at (5, 3, 0) gives
  // (-5, 0, 0), so the player's height has no influence on it.
  glm::vec3 wanted = rig.tank->transform().position() - c.player;
  wanted.y = 0.0f;
  if (c.maxDegreesOff < 0.0f) {
    EXPECT_EQ(rig.turret->rotation(), before);
    return;
  }
  EXPECT_LE(AngleBetween(rig.turret->forward(), wanted), c.maxDegreesOff);
  EXPECT_NEAR(rig.turret->forward().y, 0.0f, 1e-4f) << "the turret stays level";
}

// JustOutOfReach stands exactly at the limit of 10 set in MakeTank and is still expected to leave
// the turret alone. The fast cases that turn get one or two frames at speed 1000; the slow one
// gets 240 frames at speed 3 to come within 1 degree.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurretTest,
    ::testing::Values(TurretCase{"FarPlayerLeavesItAlone", {12, 0, 0}, 1000.0f, 30, -1.0f},
                      TurretCase{"JustOutOfReach", {0, 0, -10}, 1000.0f, 30, -1.0f},
                      TurretCase{"FastTurnSnaps", {5, 3, 0}, 1000.0f, 1, 0.1f},
                      TurretCase{"SlowTurnGetsThereInTime", {-3, 0, 4}, 3.0f, 240, 1.0f},
                      TurretCase{"PlayerAbove", {1, 6, 1}, 1000.0f, 2, 0.1f}),
    [](const ::testing::TestParamInfo<TurretCase>& info) { return info.param.name; });

TEST_F(TankTest, SlowTurretEasesRatherThanSnaps) {
  Rig rig = MakeTank(3);
  rig.tank->rotationSpeed = 1.0f;
  Player().transform().SetPosition({5, 0, 0});
  const glm::vec3 wanted(-1, 0, 0);
  // The two bounds below allow progress of less than a tenth: from 90 degrees, one frame must end
  // between 81 and 90.
  const float start = AngleBetween(rig.turret->forward(), wanted);
  engine.RunFrame();
  const float afterOne = AngleBetween(rig.turret->forward(), wanted);
  EXPECT_LT(afterOne, start);
  EXPECT_GT(afterOne, start * 0.9f) << "one frame at speed 1 closes only a sliver";
}

TEST_F(TankTest, DeadTankNoLongerTurns) {
  Rig rig = MakeTank(1);
  rig.tank->rotationSpeed = 1000.0f;
  // An explosion does the killing because it leaves the intact model, and the turret in it, on
  // show. The player comes into range only afterwards, with a speed that would snap a living
  // tank's turret round in one frame.
  rig.tank->TNTExploded(1, {0, 0, -5}, 0.0f, 0.0f);
  ASSERT_TRUE(rig.tank->IsDead());
  const glm::quat before = rig.turret->rotation();
  Player().transform().SetPosition({5, 0, 0});
  engine.RunFrames(5);
  EXPECT_EQ(rig.turret->rotation(), before);
}

// ---- burn marks and the blow-up -----------------------------------------------------------------

struct MarkCase {
  std::string name;
  friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
  std::int32_t hp;
  std::vector<glm::vec3> marks;
  std::vector<glm::vec3> hits;
  std::vector<std::vector<int>> shownAfter;  // marks shown after each hit
  int blowUpHit;                             // 1-based
};

class BurnMarkTest : public TankTest, public ::testing::WithParamInterface<MarkCase> {};

// Marks add up and appear when a rocket leaves 2 or 1 hit points. In ThreeHitPoints the first hit
// is nearest mark 1; the second is about 0.54 from mark 2 and 0.94 from mark 0, so mark 2 joins
// it; the third kills the tank and lights nothing.
TEST_P(BurnMarkTest, ShowsTheMarkNearestEachHitAtTwoAndOneHitPointsThenBlowsUp) {
  const MarkCase& c = GetParam();
  Rig rig = MakeTank(c.hp, c.marks);
  for (std::size_t i = 0; i < c.hits.size(); ++i) {
    const int hit = static_cast<int>(i) + 1;
    const bool finished = rig.tank->RocketHit(1, c.hits[i]);
    EXPECT_EQ(ShownMarks(rig), c.shownAfter[i]) << "after hit " << hit;
    EXPECT_EQ(finished, hit >= c.blowUpHit) << "after hit " << hit;
    EXPECT_EQ(rig.damaged->activeSelf(), hit >= c.blowUpHit) << "after hit " << hit;
    EXPECT_EQ(rig.intact->activeSelf(), hit < c.blowUpHit) << "after hit " << hit;
    EXPECT_EQ(destroyedEvents, hit >= c.blowUpHit ? 1 : 0) << "after hit " << hit;
  }
}

// A mark already lit is passed over. With five hit points, hits 1 and 2 leave 4 and 3 and light
// nothing, hit 3 leaves 2 and lights mark 0, and hit 4 at the same spot has to take mark 1, two
// units away. Once no hidden mark is left, a hit lights nothing; at equal distance the lower index
// wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, BurnMarkTest,
    ::testing::Values(
        MarkCase{"ThreeHitPoints",
                 3,
                 {{-1, 1, 0}, {1, 1, 0}, {0, 1, 1}},
                 {{0.9f, 1, 0.1f}, {-0.5f, 1, 0.8f}, {-1, 1, 0}},
                 {{1}, {1, 2}, {1, 2}},
                 3},
        MarkCase{"FiveHitPointsShowNothingOnTheFirstTwo",
                 5,
                 {{-1, 1, 0}, {1, 1, 0}},
                 {{-1, 1, 0}, {-1, 1, 0}, {-1, 1, 0}, {-1, 1, 0}, {-1, 1, 0}},
                 {{}, {}, {0}, {0, 1}, {0, 1}},
                 5},
        MarkCase{"FewerMarksThanHits",
                 3,
                 {{0, 1, 1}},
                 {{5, 5, 5}, {0, 1, 1}, {0, 0, 0}},
                 {{0}, {0}, {0}},
                 3},
        MarkCase{"NoMarksAtAll", 3, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{}, {}, {}}, 3},
        MarkCase{"TieGoesToTheFirstListed",
                 3,
                 {{1, 1, 0}, {-1, 1, 0}},
                 {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                 {{0}, {0, 1}, {0, 1}},
                 3}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

TEST_F(TankTest, BlowUpThrowsEachDamagedPartUpWithARandomSpin) {
  Rig rig = MakeTank(1);
  rig.tank->RocketHit(1, {0, 0, 0});
  EXPECT_TRUE(rig.tank->rb->isKinematic());
  Step();
  const float dt = platform::Time::FixedDeltaTime();
  const glm::vec3 fall = platform::PhysicsWorld::Get().gravity() * dt;
  std::vector<glm::vec3> spins;
  for (const auto* part : rig.parts) {
    EXPECT_FALSE(part->isKinematic());
    EXPECT_TRUE(part->useGravity());
    const glm::vec3 v = part->velocity() - fall;
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 8.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    // Only the axis is random. The length is fixed by blowUpSpinForce acting for one step, hence
    // 50 times dt.
    EXPECT_NEAR(glm::length(part->angularVelocity()), 50.0f * dt, 0.01f);
    spins.push_back(part->angularVelocity());
  }
  EXPECT_GT(AngleBetween(spins[0], spins[1]), 1.0f) << "each part spins its own way";
}

TEST_F(TankTest, LaterHitOfADeadTankThrowsThePartsAgain) {
  Rig rig = MakeTank(1);
  rig.tank->RocketHit(1, {0, 0, 0});
  // Both hits land before the step, so their upward changes of 8 add up to 16, while the destroyed
  // event stays at one.
  rig.tank->RocketHit(1, {0, 0, 0});
  Step();
  const glm::vec3 fall = platform::PhysicsWorld::Get().gravity() * platform::Time::FixedDeltaTime();
  EXPECT_NEAR((rig.parts[0]->velocity() - fall).y, 16.0f, 1e-3f);
  EXPECT_EQ(destroyedEvents, 1);
}

TEST_F(TankTest, ExplosionKillsItWholeWithoutTheBlowUp) {
  Rig rig = MakeTank(3, {{1, 1, 0}});
  const glm::vec3 blast(-2, 0, 0);
  Commons::Utility::MathUtility::Seed(17);
  const glm::vec3 d = ExplosionPushDirection(rig.tank->rb->transform().position(), blast);
  Commons::Utility::MathUtility::Seed(17);
  rig.tank->TNTExploded(3, blast, 5.0f, 0.0f);
  ASSERT_TRUE(rig.tank->IsDead());
  EXPECT_TRUE(rig.intact->activeSelf());
  EXPECT_FALSE(rig.damaged->activeSelf());
  EXPECT_TRUE(ShownMarks(rig).empty());
  EXPECT_EQ(destroyedEvents, 1);
  Step();
  const glm::vec3 v = rig.tank->rb->velocity();
  // No gravity term here, unlike for the thrown parts: the tank's own body shows the push alone.
  EXPECT_NEAR(v.x, d.x * 5.0f, 1e-3f);
  EXPECT_NEAR(v.y, d.y * 5.0f, 1e-3f);
  EXPECT_NEAR(v.z, d.z * 5.0f, 1e-3f);
}

TEST_F(TankTest, ExplosionThatLeavesItStandingDoesNotPushIt) {
  Rig rig = MakeTank(3);
  rig.tank->TNTExploded(1, {-2, 0, 0}, 5.0f, 1.0f);
  EXPECT_EQ(rig.tank->CurrentHP(), 2);
  Step();
  // One damage leaves 2 hit points, and the force of 5 must then have no effect at all, hence the
  // exact zero.
  EXPECT_EQ(rig.tank->rb->velocity(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
