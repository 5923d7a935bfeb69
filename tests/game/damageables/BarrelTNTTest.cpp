/*
 * Checks what a TNT barrel does once a rocket or another barrel's blast uses up its hit points. A
 * test builds its obstacles in one lifecycle batch, strikes a barrel with RocketHit and reads the
 * result at once, because the whole chain of explosions runs inside that call. Removal of the
 * objects and the movement of bodies come later, so those checks first run a frame or a physics
 * step. The blast points and destroyed events are collected by the ObstacleWorld fixture. The
 * cases cover chains, damage and push for a given obstacle type, types to be passed over, the
 * bound of the collider query and faulty explosion data.
 */
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "platform/log/Log.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::Engine;
using Type = Gameplay::DamageableType;
using Force = BarrelTNT::ExplosionForceHolder;

class BarrelTest : public ObstacleWorld {
 protected:
  // Brings in the player entity before any obstacle is made and parks it well out of the way of
  // the blasts.
  BarrelTest() { Player(); }

  // A barrel of radius 2 that acts on barrels and stones on the destroyable layer.
  BarrelTNT& MakeBarrel(const std::string& name, const glm::vec3& position, std::int32_t hp = 1) {
    auto& barrel = MakeObstacle<BarrelTNT>(name, position, hp);
    barrel.explosionRadius = 2.0f;
    barrel.explosionLayer = platform::LayerBit(GameLayers::DESTROYABLE);
    // The two lists work together: a type missing from this one is passed over, while a type
    // listed here without a row in explosionForces makes the explosion throw.
    barrel.effectedDamageableTypes = {Type::BarrelTNT, Type::Stone};
    // A row gives the type, the damage and the push force first. The stone row's damage of 5 takes
    // a stone of 7 hit points down to 2.
    barrel.explosionForces = {Force(Type::BarrelTNT, 1, 3.0f, 2.0f),
                              Force(Type::Stone, 5, 4.0f, 1.0f)};
    return barrel;
  }

  // Counts the blasts recorded at a barrel's place. The barrels of a chain stand at least 0.5
  // apart, so the small tolerance cannot mix up two of them.
  int ExplosionsAt(const glm::vec3& position) const {
    return static_cast<int>(std::count_if(explosions.begin(), explosions.end(), [&](glm::vec3 p) {
      return glm::distance(p, position) < 1e-4f;
    }));
  }
};

struct ChainCase {
  std::string name;
  friend void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
  std::vector<float> xs;  // barrels along the x axis
  std::size_t hit;        // the barrel a rocket hits
  int exploding;          // how many go off
};

class BarrelChainTest : public BarrelTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(BarrelChainTest, EveryBarrelInTheChainExplodesOnceAndIsRemovedThatFrame) {
  const ChainCase& c = GetParam();
  std::vector<BarrelTNT*> barrels;
  // The barrels that explode are gone after the next frame, so these references, and not the raw
  // pointers, tell afterwards which objects still exist.
  std::vector<platform::Ref<platform::GameObject>> objects;
  {
    // Holds back the lifecycle calls until the scope closes, so that each barrel has its radius,
    // layer and rows before it starts.
    Engine::LifecycleBatch batch(engine);
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      barrels.push_back(&MakeBarrel("Barrel " + std::to_string(i), {c.xs[i], 0, 0}));
      objects.emplace_back(barrels.back()->gameObject());
    }
  }
  // No frame runs between this call and the counts below, so the neighbours have to go off within
  // it.
  EXPECT_TRUE(barrels[c.hit]->RocketHit(1, {c.xs[c.hit], 0, 0}));

  EXPECT_EQ(static_cast<int>(explosions.size()), c.exploding);
  EXPECT_EQ(destroyedEvents, c.exploding);
  int exploded = 0;
  for (std::size_t i = 0; i < barrels.size(); ++i) {
    EXPECT_LE(ExplosionsAt({c.xs[i], 0, 0}), 1) << "barrel " << i << " went off twice";
    exploded += barrels[i]->Exploded() ? 1 : 0;
    EXPECT_EQ(barrels[i]->Exploded(), ExplosionsAt({c.xs[i], 0, 0}) == 1) << "barrel " << i;
  }
  EXPECT_EQ(exploded, c.exploding);
  EXPECT_EQ(explosions.front(), glm::vec3(c.xs[c.hit], 0, 0)) << "the struck barrel goes first";

  engine.RunFrame();
  for (std::size_t i = 0; i < barrels.size(); ++i) {
    // Worked out from the recorded blast points, because the pointer to an exploded barrel must
    // not be used after the frame that removed it.
    const bool wentOff = ExplosionsAt({c.xs[i], 0, 0}) == 1;
    EXPECT_EQ(objects[i].IsSet(), !wentOff) << "barrel " << i;
  }
}

// The reach is 2 and the boxes are 1 wide. In the row from the end, the barrel at 3 has its near
// face at 2.5, out of reach of the one at 0, and goes off through the barrel at 1.5. The neighbour
// at 5 has its face at 4.5 and stays.
INSTANTIATE_TEST_SUITE_P(
    Chains, BarrelChainTest,
    ::testing::Values(ChainCase{"PairInEachOthersReach", {0.0f, 1.5f}, 0, 2},
                      ChainCase{"RowFromTheEnd", {0.0f, 1.5f, 3.0f}, 0, 3},
                      ChainCase{"RowFromTheMiddle", {0.0f, 1.5f, 3.0f}, 1, 3},
                      ChainCase{"ClusterOfFour", {0.0f, 0.5f, 1.0f, 1.5f}, 2, 4},
                      ChainCase{"NeighbourOutOfReach", {0.0f, 5.0f}, 0, 1}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

// Two hit points and a damage of 1: the first hit leaves 1 and returns false, the second leaves 0,
// sets the barrel off and returns true.
TEST_F(BarrelTest, RocketHitReportsWhetherTheBarrelExploded) {
  BarrelTNT* barrel = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0}, 2);
  }
  EXPECT_FALSE(barrel->RocketHit(1, {0, 0, 0}));
  EXPECT_FALSE(barrel->Exploded());
  EXPECT_TRUE(explosions.empty());
  EXPECT_TRUE(barrel->RocketHit(1, {0, 0, 0}));
  EXPECT_TRUE(barrel->Exploded());
  EXPECT_EQ(explosions, std::vector<glm::vec3>{glm::vec3(0, 0, 0)});
}

TEST_F(BarrelTest, ExplosionDamagesStonesInReachWithTheirRow) {
  Stone* stone = nullptr;
  BarrelTNT* barrel = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0});
    stone = &MakeObstacle<Stone>("Stone", {1.5f, 0, 0}, 7);
  }
  barrel->RocketHit(1, {0, 0, 0});
  EXPECT_EQ(stone->CurrentHP(), 2) << "the stone row deals 5";
  // The barrel object is still there because no frame has run, so this second hit reaches a barrel
  // already marked as exploded.
  barrel->RocketHit(1, {0, 0, 0});
  EXPECT_EQ(stone->CurrentHP(), 2) << "an exploded barrel does not go off again";
}

TEST_F(BarrelTest, ExplosionPushesAKilledTankAwayAndUp) {
  BarrelTNT* barrel = nullptr;
  Tank* tank = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0});
    barrel->effectedDamageableTypes.push_back(Type::Tank);
    // A damage of 1 kills the tank with its single hit point, and the push of 6 should come out as
    // its speed.
    barrel->explosionForces.push_back(Force(Type::Tank, 1, 6.0f, 0.0f));
    tank = &MakeObstacle<Tank>("Tank", {1.5f, 0, 0}, 1);
  }
  barrel->RocketHit(1, {0, 0, 0});
  ASSERT_TRUE(tank->IsDead());
  // The push shows in the body's velocity after the next physics step, not straight after the hit.
  Step();
  const glm::vec3 v = tank->rb->velocity();
  EXPECT_NEAR(glm::length(v), 6.0f, 0.05f);
  EXPECT_GT(v.x, 0.0f) << "away from the blast";
  EXPECT_NEAR(v.z, 0.0f, 1e-3f);
  // The upward share lies between 0.3 and 1 of the sideways one, at a fixed total speed. At 0.3
  // the tank leaves with about 5.75 sideways and 1.72 up, at 1 with about 4.24 each way.
  EXPECT_GE(v.y / v.x, 0.3f - 1e-3f);
  EXPECT_LE(v.y / v.x, 1.0f + 1e-3f);
}

// Whatever order the query reports them in, an obstacle of a type the barrel does not act on
// must not keep the others from their share.
class UnaffectedTypeTest : public BarrelTest, public ::testing::WithParamInterface<bool> {};

// The tank's type is not in the barrel's list, so it keeps its 3 hit points, while the stone row
// of 5 takes both stones from 5 to 0. The parameter decides whether the tank is made before or
// after the stones.
TEST_P(UnaffectedTypeTest, IsPassedOverWithoutEndingTheExplosion) {
  BarrelTNT* barrel = nullptr;
  Tank* tank = nullptr;
  std::vector<Stone*> stones;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0});
    if (GetParam()) tank = &MakeObstacle<Tank>("Tank", {0, 0, 1.5f}, 3);
    stones.push_back(&MakeObstacle<Stone>("Stone A", {1.5f, 0, 0}, 5));
    stones.push_back(&MakeObstacle<Stone>("Stone B", {-1.5f, 0, 0}, 5));
    if (!GetParam()) tank = &MakeObstacle<Tank>("Tank", {0, 0, 1.5f}, 3);
  }
  barrel->RocketHit(1, {0, 0, 0});
  EXPECT_EQ(tank->CurrentHP(), 3);
  for (Stone* stone : stones)
    EXPECT_TRUE(stone->IsDead()) << stone->gameObject().name();
}

INSTANTIATE_TEST_SUITE_P(Orders, UnaffectedTypeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TankMadeFirst" : "TankMadeLast";
                         });

TEST_F(BarrelTest, ItsOwnOtherColliderInReachDoesNotSetItOffTwice) {
  BarrelTNT* barrel = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0});
    // The lid is a child of the barrel on the layer the query looks at, but it is not the barrel's
    // destroyableCollider. It lies well inside the radius of 2, so the query can lead back to the
    // barrel that is exploding.
    platform::GameObject& lid =
        Make("Lid", {0, 0.6f, 0}, &barrel->gameObject(), GameLayers::DESTROYABLE);
    AddBox(lid, {1, 0.2f, 1});
  }
  EXPECT_TRUE(barrel->RocketHit(1, {0, 0, 0}));
  EXPECT_EQ(explosions.size(), 1u);
  EXPECT_EQ(destroyedEvents, 1);
}

// The query's buffer holds MAX_EXPLOSION_COLLIDERS; a crowd larger than that is cut there, and
// the log says so once rather than at every barrel that fills it.
TEST_F(BarrelTest, ACrowdLargerThanTheQueryIsCutAtItsBoundAndLoggedOnce) {
  // The bound is 64, so 70 stones stand around each barrel.
  constexpr int kStones = static_cast<int>(BarrelTNT::MAX_EXPLOSION_COLLIDERS) + 6;
  std::vector<BarrelTNT*> barrels;
  std::vector<Stone*> stones;
  {
    Engine::LifecycleBatch batch(engine);
    // At 100 apart, neither barrel reaches the other's stones, and each blast fills the query by
    // itself.
    for (const float z : {0.0f, 100.0f}) {
      barrels.push_back(&MakeBarrel("Barrel", {0, 0, z}));
      for (int i = 0; i < kStones; ++i)
        stones.push_back(&MakeObstacle<Stone>("Stone", {0, 0.01f * static_cast<float>(i), z}, 1));
    }
  }
  // Opened after the scene is set up, so it holds just what the two explosions log.
  platform::log::Capture log;
  for (BarrelTNT* barrel : barrels)
    EXPECT_TRUE(barrel->RocketHit(1, {0, 0, 0}));
  // The stones have one hit point and lie at most 0.69 from their barrel's centre, so being left
  // out by the full buffer is what keeps one alive: 128 of the 140 die.
  const auto dead =
      std::count_if(stones.begin(), stones.end(), [](Stone* s) { return s->IsDead(); });
  // Each barrel's own box (already off) is not in the query, so 64 stones per barrel take it.
  EXPECT_EQ(dead, 2 * static_cast<long>(BarrelTNT::MAX_EXPLOSION_COLLIDERS));
  int warnings = 0;
  for (const auto& entry : log.Entries())
    if (entry.level == platform::log::Level::Warning &&
        entry.message.find("64 colliders") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1) << (log.Entries().empty() ? "" : log.Entries().front().message);
}

struct FaultCase {
  std::string name;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
  bool withStone;  // else a bare collider
  std::string message;
};

class ExplosionDataFaultTest : public BarrelTest,
                               public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExplosionDataFaultTest, StopsTheExplosionAndLeavesTheBarrelStanding) {
  BarrelTNT* barrel = nullptr;
  {
    Engine::LifecycleBatch batch(engine);
    barrel = &MakeBarrel("Barrel", {0, 0, 0});
    // Replaces the rows with one for barrels alone, while stones stay in the list of affected
    // types. A stone in reach then has no row to be found.
    barrel->explosionForces = {Force(Type::BarrelTNT, 1, 0.0f, 0.0f)};
    if (GetParam().withStone) {
      MakeObstacle<Stone>("Stone", {1.5f, 0, 0}, 5);
    } else {
      // On the layer the query looks at and within reach, but with no obstacle component to take
      // the damage.
      AddBox(Make("Rock without obstacle", {1.5f, 0, 0}, nullptr, GameLayers::DESTROYABLE));
    }
  }
  platform::Ref<platform::GameObject> object(barrel->gameObject());
  try {
    barrel->RocketHit(1, {0, 0, 0});
    ADD_FAILURE() << "no error";
  } catch (const Commons::ArgumentNullError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
  // The error comes after the barrel is marked as exploded and its collider is switched off, but
  // before its removal is arranged. It is therefore spent and still standing after the next frame.
  EXPECT_TRUE(barrel->Exploded());
  EXPECT_FALSE(barrel->destroyableCollider->enabled());
  engine.RunFrame();
  EXPECT_TRUE(object.IsSet());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExplosionDataFaultTest,
    ::testing::Values(FaultCase{"ColliderWithoutObstacle", false, "Damageable is null..."},
                      FaultCase{"TypeWithoutForceRow", true, "Explosion force is null."}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
