/*
 * Checks the life that obstacles share: hit points falling to death, the events raised then,
 * removal after a delay, and the player contact that fails the level. The parameterised suites
 * carry a factory or a list of hits per case, while the contact tests use the bare ProbeObstacle.
 * Obstacles are made inside an Engine::LifecycleBatch whose scope closes before the first hit or
 * step, so their settings are in place when start-up runs. ObstacleWorld's counters then record
 * what the obstacles report, starting from zero for each test.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Container.h"
#include "game/damageables/PhaseGate.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::Engine;

// ---- death by rocket hits, for every obstacle kind ----------------------------------------------

struct KindCase {
  std::string name;
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
  std::function<DamageableBase&(ObstacleWorld&)> make;
  Gameplay::DamageableType type;
  bool announcesDeath;  // raises the obstacle-destroyed events
};

class DeathByRocketsTest : public ObstacleWorld, public ::testing::WithParamInterface<KindCase> {
 public:
  template <class T>
  static DamageableBase& Build(ObstacleWorld& w) {
    // MakeObstacle is protected in ObstacleWorld, so this class may call it only on an object of
    // its own type. The downcast holds because the test passes *this.
    return static_cast<DeathByRocketsTest&>(w).MakeObstacle<T>("Obstacle", {10, 0, 0}, 3);
  }
};

TEST_P(DeathByRocketsTest, ThirdHitOfDamageOneKillsAndAnnouncesOnce) {
  Player();
  DamageableBase* obstacle = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    obstacle = &GetParam().make(*this);
  }
  ASSERT_EQ(obstacle->CurrentHP(), 3);
  EXPECT_EQ(obstacle->DamageableType(), GetParam().type);
  // Taken before the hits, so the same collider is watched through death. The loop runs no frames,
  // so the 3 s removal delay cannot elapse and the pointer stays valid after the third hit.
  const platform::Collider* collider = obstacle->destroyableCollider.Get();

  for (int hit = 1; hit <= 3; ++hit) {
    const bool finished = obstacle->RocketHit(1, {10, 0, 0.5f});
    EXPECT_EQ(obstacle->CurrentHP(), 3 - hit) << "hit " << hit;
    EXPECT_EQ(obstacle->IsDead(), hit == 3) << "hit " << hit;
    EXPECT_EQ(finished, hit == 3) << "hit " << hit;
    EXPECT_EQ(collider->enabled(), hit < 3) << "hit " << hit;
    // Parsed as (announcesDeath && hit == 3) ? 1 : 0. The counter is a running total, so hits 1
    // and 2 must leave it at 0.
    const int expected = GetParam().announcesDeath && hit == 3 ? 1 : 0;
    EXPECT_EQ(destroyedEvents, expected) << "hit " << hit;
  }
  // destroyedEvents is fed by GameplayEvents and destroyedTypes by DamageableEvents, so both
  // announcements are covered, and a Container must raise neither.
  if (GetParam().announcesDeath) {
    EXPECT_EQ(destroyedTypes, std::vector<Gameplay::DamageableType>{GetParam().type});
  } else {
    EXPECT_TRUE(destroyedTypes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeathByRocketsTest,
    ::testing::Values(
        KindCase{"Stone", &DeathByRocketsTest::Build<Stone>, Gameplay::DamageableType::Stone, true},
        KindCase{"BarrelTNT", &DeathByRocketsTest::Build<BarrelTNT>,
                 Gameplay::DamageableType::BarrelTNT, true},
        KindCase{"Tank", &DeathByRocketsTest::Build<Tank>, Gameplay::DamageableType::Tank, true},
        KindCase{"PhaseGate", &DeathByRocketsTest::Build<PhaseGate>,
                 Gameplay::DamageableType::PhaseGate, true},
        KindCase{"Container", &DeathByRocketsTest::Build<Container>,
                 Gameplay::DamageableType::Container, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// ---- the damage step ----------------------------------------------------------------------------

struct DamageCase {
  std::string name;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
  std::int32_t hp;
  std::vector<int> damages;
  // Must be as long as damages, since the test indexes it by the position of the hit.
  std::vector<std::int32_t> hpAfter;
  int deadFromHit;  // 1-based; 0: never
};

class DamageStepTest : public ObstacleWorld, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageStepTest, HitPointsNeverGoBelowZeroAndDeathComesOnce) {
  const DamageCase& c = GetParam();
  ProbeObstacle* probe = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    probe = &MakeObstacle<ProbeObstacle>("Probe", {0, 0, 0}, c.hp);
  }
  for (std::size_t i = 0; i < c.damages.size(); ++i) {
    probe->TakeDamage(c.damages[i]);
    const int hit = static_cast<int>(i) + 1;
    EXPECT_EQ(probe->CurrentHP(), c.hpAfter[i]) << "after hit " << hit;
    // Death must last: with deadFromHit 1 and three hits, dead is true after each of them, yet
    // destroyedEvents has to stay at 1.
    const bool dead = c.deadFromHit != 0 && hit >= c.deadFromHit;
    EXPECT_EQ(probe->IsDead(), dead) << "after hit " << hit;
    EXPECT_EQ(destroyedEvents, dead ? 1 : 0) << "after hit " << hit;
  }
}

// BigThenSmall runs 5 - 3 = 2, then 2 - 1 = 1, then 1 - 9 held at 0, with death on hit 3. NoDamage
// shows that a hit of 0 neither lowers hit points nor kills.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamageStepTest,
    ::testing::Values(DamageCase{"StepByStep", 3, {1, 1, 1}, {2, 1, 0}, 3},
                      DamageCase{"Overkill", 2, {5}, {0}, 1},
                      DamageCase{"HitsAfterDeathChangeNothing", 1, {1, 1, 4}, {0, 0, 0}, 1},
                      DamageCase{"NoDamage", 1, {0, 0}, {1, 1}, 0},
                      DamageCase{"BigThenSmall", 5, {3, 1, 9}, {2, 1, 0}, 3}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// ---- removal after death ------------------------------------------------------------------------

struct RemovalCase {
  std::string name;
  friend void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }
  std::function<DamageableBase&(ObstacleWorld&, float)> make;
  float destroyDuration;
};

class RemovalTest : public ObstacleWorld, public ::testing::WithParamInterface<RemovalCase> {
 public:
  template <class T>
  static DamageableBase& Build(ObstacleWorld& w, float duration) {
    return static_cast<RemovalTest&>(w).MakeObstacle<T>("Obstacle", {10, 0, 0}, 1, duration);
  }
};

TEST_P(RemovalTest, DeadObstacleIsRemovedDestroyDurationAfterDeath) {
  const RemovalCase& c = GetParam();
  Player();
  DamageableBase* obstacle = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    obstacle = &c.make(*this, c.destroyDuration);
  }
  // Tells through IsSet whether the object still exists, so removal can be checked without
  // touching obstacle, which is no longer valid once its object is gone.
  platform::Ref<platform::GameObject> object(obstacle->gameObject());
  engine.RunFrames(5);
  ASSERT_TRUE(object.IsSet()) << "an obstacle that is alive stays";
  obstacle->RocketHit(1, {10, 0, 0});
  ASSERT_TRUE(obstacle->IsDead());
  // The two runs bracket the deadline: with 3 s the object must still be there at about 2.9 s and
  // be gone by about 3.1 s. RunSeconds stops on a whole frame, and the 0.1 s margins leave room
  // for that.
  RunSeconds(c.destroyDuration - 0.1);
  EXPECT_TRUE(object.IsSet()) << "removed too early";
  RunSeconds(0.2);
  EXPECT_FALSE(object.IsSet()) << "not removed after destroyDuration";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RemovalTest,
    ::testing::Values(RemovalCase{"StoneByDefault", &RemovalTest::Build<Stone>, 3.0f},
                      RemovalCase{"ContainerByDefault", &RemovalTest::Build<Container>, 3.0f},
                      RemovalCase{"TankShort", &RemovalTest::Build<Tank>, 0.5f},
                      RemovalCase{"ProbeLong", &RemovalTest::Build<ProbeObstacle>, 6.0f}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST_F(ObstacleWorld, FallenPhaseGateStaysUntilTheLevelGoes) {
  PhaseGate* gate = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    gate = &MakeObstacle<PhaseGate>("Gate", {10, 0, 0}, 1, 0.5f);
  }
  platform::Ref<platform::GameObject> object(gate->gameObject());
  gate->RocketHit(1, {10, 0, 0});
  ASSERT_TRUE(gate->IsDead());
  // Ten times the 0.5 s destroyDuration, so a PhaseGate that followed the removal checked in
  // RemovalTest would be long gone.
  RunSeconds(5.0);
  EXPECT_TRUE(object.IsSet());
}

// ---- contact with the player --------------------------------------------------------------------

TEST_F(ObstacleWorld, TouchingThePlayersObstacleColliderFailsTheLevelOnce) {
  VantorPlayerEntity& player = Player();
  {
    Engine::LifecycleBatch batch(engine);
    MakeObstacle<ProbeObstacle>("First", {0, 0, 20}, 1);
    // Only 0.2 beside the first, with unit boxes, so the player touches both, and a second report
    // would raise failures to 2.
    MakeObstacle<ProbeObstacle>("Second", {0.2f, 0, 20}, 1);
  }
  Steps(2);
  ASSERT_EQ(failures, 0) << "the player is still far away";
  player.transform().SetPosition({0, 0, 20});
  Steps(5);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(player.LevelEnded());
}

TEST_F(ObstacleWorld, ObstacleFinishedByARocketNoLongerFailsTheLevel) {
  VantorPlayerEntity& player = Player();
  ProbeObstacle* obstacle = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    obstacle = &MakeObstacle<ProbeObstacle>("Obstacle", {0, 0, 20}, 1);
  }
  // The next test repeats this with one more collider left on and does expect a failure. What
  // protects the player here is therefore the disabled destroyableCollider, not the dead state
  // itself.
  obstacle->RocketHit(1, {0, 0, 20});
  ASSERT_TRUE(obstacle->IsDead());
  player.transform().SetPosition({0, 0, 20});
  Steps(5);
  EXPECT_EQ(failures, 0);
}

TEST_F(ObstacleWorld, DeadObstacleWithAnotherColliderStillOnFailsTheLevel) {
  VantorPlayerEntity& player = Player();
  ProbeObstacle* obstacle = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    obstacle = &MakeObstacle<ProbeObstacle>("Obstacle", {0, 0, 20}, 1);
    // A blocking part on a child object: its collider reports to the obstacle's body.
    platform::GameObject& part = Make("Part", {0, 0, 20}, &obstacle->gameObject());
    // Not the obstacle's destroyableCollider, so death leaves it enabled and the player still runs
    // into it.
    AddBox(part, {2, 2, 2});
  }
  obstacle->RocketHit(1, {0, 0, 20});
  ASSERT_TRUE(obstacle->IsDead());
  player.transform().SetPosition({0, 0, 20});
  Steps(5);
  EXPECT_EQ(failures, 1);
}

TEST_F(ObstacleWorld, ContactWithColliderOnAnotherLayerIsNoFailure) {
  Player();
  {
    Engine::LifecycleBatch batch(engine);
    MakeObstacle<ProbeObstacle>("Obstacle", {0, 0, 20}, 1);
    // Half a unit behind the obstacle, so the two unit boxes overlap, and on Make's default layer
    // 0. The player stays parked far below, which leaves this as the contact under test.
    platform::GameObject& wall = Make("Wall", {0, 0, 20.5f});
    AddBody(wall, true, false);
    AddBox(wall);
  }
  Steps(5);
  EXPECT_EQ(failures, 0);
}

TEST_F(ObstacleWorld, PlayerContactWithAnotherKindOfPlayerIsAnInvalidCast) {
  // Has to be stored before PlayerEntity::Current() is first called, because the player is made on
  // that first use. The fixture's Player() is avoided here, as it expects a VantorPlayerEntity.
  Commons::Data::Persistence::Instance().SetData<std::string>(Commons::Data::CommonData::Player,
                                                              "AutoPlayer");
  auto* stranger = dynamic_cast<platform::Component*>(Commons::Player::PlayerEntity::Current());
  ASSERT_NE(stranger, nullptr);
  stranger->transform().SetPosition({0, 0, 20});
  {
    Engine::LifecycleBatch batch(engine);
    MakeObstacle<ProbeObstacle>("Obstacle", {0, 0, 20}, 1);
  }
  // The exception is raised while the contact is handled and travels out through RunFrame and
  // Steps to this check.
  EXPECT_THROW(Steps(2), Commons::InvalidCastError);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
