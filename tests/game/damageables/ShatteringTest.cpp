/*
 * Checks how stones and phase gates break: the whole model is hidden, its fragments take over the
 * model's pose, and their bodies are freed with a random push. Most expectations about random
 * values come from a dry run: the test seeds the shared generator, makes the same draws in the
 * same order, seeds it again with the same number and lets the code under test draw. Pushes are
 * read from the bodies after one physics step, so the expected velocities include one step of
 * gravity. The rigs are built inside a lifecycle batch, which ends when the building method
 * returns, so a test receives obstacles that have already started. The last group follows the
 * fragments of a fallen gate until they rest or drop out of sight.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/utility/MathUtility.h"
#include "game/damageables/ExplosionPush.h"
#include "game/damageables/ObstacleRandom.h"
#include "game/damageables/PhaseGate.h"
#include "game/damageables/ShatteringSettings.h"
#include "game/damageables/Stone.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Camera.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using Commons::Utility::MathUtility;
using platform::Engine;

// Compares axis by axis, so the tolerance bounds each component and not the distance between the
// points.
bool Near(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

// The angle in degrees between two rotations. The absolute value is needed because q and -q are
// the same rotation, and the cap at 1 keeps a rounding error from turning acos into NaN. For a
// quarter turn the dot product is about 0.707, its acos 45 degrees, and the result 90.
float Angle(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// ---- the random push ----------------------------------------------------------------------------

TEST(ShatteringSettingsTest, DefaultsGiveOneDirectionForForceAndSpinWithinTheirBounds) {
  const ShatteringSettings settings;
  EXPECT_EQ(settings.ForcePower(), 1.0f);
  EXPECT_EQ(settings.SpinPower(), 90.0f);
  MathUtility::Seed(3);
  for (int i = 0; i < 200; ++i) {
    glm::vec3 force;
    glm::vec3 spin;
    settings.GetRandomForceAndSpin(force, spin);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_LE(std::abs(force[axis]), 1.0f);
      EXPECT_LE(std::abs(spin[axis]), 90.0f);
      // The default force power is 1, so the force is the random vector itself and the spin must
      // be 90 times it: 0.5 on an axis goes with 45.
      EXPECT_FLOAT_EQ(spin[axis], force[axis] * 90.0f) << "one random vector for both";
    }
  }
}

struct PushCase {
  std::string name;
  friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
  ShatteringSettings settings;
};

class RandomPushTest : public ::testing::TestWithParam<PushCase> {};

// Repeats the draws by hand from the same seed. Each draw moves the generator on, so a different
// order of the axes would give different numbers wherever the ranges have some width.
TEST_P(RandomPushTest, DrawsXThenYThenZFromTheirRanges) {
  const ShatteringSettings& s = GetParam().settings;
  MathUtility::Seed(11);
  glm::vec3 r;
  // One statement for each axis fixes the order of the draws; as arguments of a single call they
  // could be evaluated in any order.
  r.x = RandomRange(s.ForceDirectionMinX(), s.ForceDirectionMaxX());
  r.y = RandomRange(s.ForceDirectionMinY(), s.ForceDirectionMaxY());
  r.z = RandomRange(s.ForceDirectionMinZ(), s.ForceDirectionMaxZ());
  MathUtility::Seed(11);
  glm::vec3 force;
  glm::vec3 spin;
  s.GetRandomForceAndSpin(force, spin);
  EXPECT_EQ(force, r * s.ForcePower());
  EXPECT_EQ(spin, r * s.SpinPower());
}

// In the fixed case the lowest and highest values are equal, so the random vector is (1, 2, 3) for
// any seed. The lopsided case has a different range on each axis, which shows up swapped axes.
INSTANTIATE_TEST_SUITE_P(
    Settings, RandomPushTest,
    ::testing::Values(PushCase{"Defaults", ShatteringSettings()},
                      PushCase{"Fixed", ShatteringSettings(2.0f, {1, 2, 3}, {1, 2, 3}, 10.0f)},
                      PushCase{"UpOnly", ShatteringSettings(5.0f, {0, 0.5f, 0}, {0, 1, 0}, 0.0f)},
                      PushCase{"Lopsided",
                               ShatteringSettings(3.0f, {-2, -1, 0}, {0, 1, 4}, 45.0f)}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });

TEST_F(ObstacleWorld, ScatterFreesEachBodyWithItsOwnFreshPush) {
  std::vector<platform::Rigidbody*> bodies;
  std::vector<platform::Ref<platform::Rigidbody>> refs;
  {
    Engine::LifecycleBatch batch(engine);
    for (int i = 0; i < 3; ++i) {
      platform::GameObject& piece = Make("Piece", {2.0f * static_cast<float>(i), 0, 0});
      // The pieces start kinematic and without gravity, so the checks below can tell that
      // scattering changed both.
      bodies.push_back(&AddBody(piece, true, false));
      AddBox(piece, glm::vec3(0.2f));
      refs.emplace_back(*bodies.back());
    }
  }
  const ShatteringSettings settings(2.0f, {-1, 0, -1}, {1, 1, 1}, 30.0f);
  // The dry run draws for the three bodies in list order, which is the order ScatterRandomly has
  // to keep for the velocities to match.
  MathUtility::Seed(8);
  std::vector<glm::vec3> forces(3);
  std::vector<glm::vec3> spins(3);
  for (int i = 0; i < 3; ++i)
    settings.GetRandomForceAndSpin(forces[i], spins[i]);
  MathUtility::Seed(8);
  ScatterRandomly(refs, &settings);
  Step();
  // The force arrives in full as a change of velocity, while the spin acts as an acceleration over
  // one step. With a step of 0.02 seconds a spin of 30 would give 0.6.
  const float dt = platform::Time::FixedDeltaTime();
  const glm::vec3 fall = platform::PhysicsWorld::Get().gravity() * dt;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(bodies[i]->isKinematic());
    EXPECT_TRUE(bodies[i]->useGravity());
    EXPECT_TRUE(Near(bodies[i]->velocity(), forces[i] + fall, 1e-3f)) << "piece " << i;
    EXPECT_TRUE(Near(bodies[i]->angularVelocity(), spins[i] * dt, 2e-3f)) << "piece " << i;
  }
  EXPECT_NE(forces[0], forces[1]) << "each body draws afresh";
}

// ---- stone --------------------------------------------------------------------------------------

class StoneTest : public ObstacleWorld {
 protected:
  // Plain pointers into objects that the engine owns; they are valid until the stone is destroyed.
  struct Rig {
    Stone* stone = nullptr;
    std::vector<platform::GameObject*> models;
    platform::GameObject* fragmentRoot = nullptr;
    std::vector<platform::Rigidbody*> pieces;
  };

  // Builds a stone with a turned holder, the given number of models and two hidden fragment
  // pieces. The stone starts when the batch closes on return, so the caller gets it with its model
  // already picked and its holder already turned.
  Rig MakeStone(std::int32_t hp, int modelCount, bool randomRotation,
                std::vector<float> rotations = {}) {
    Rig rig;
    Engine::LifecycleBatch batch(engine);
    const glm::vec3 at(0, 0, 10);
    Stone& s = MakeObstacle<Stone>("Stone", at, hp);
    platform::GameObject& holder = Make("Holder", at, &s.gameObject());
    // A starting turn of 30 degrees lets a test tell a holder left alone from one that was set to
    // some other angle.
    holder.transform().SetLocalRotation(platform::math::AngleAxis(30.0f, {0, 1, 0}));
    s.modelHolder = platform::Ref<platform::Transform>(holder.transform());
    for (int i = 0; i < modelCount; ++i) {
      platform::GameObject& model = Make("Model " + std::to_string(i), at, &holder);
      // Each model sits 0.1 higher than the one before, so the fragments' position shows whether
      // they followed the model that was picked.
      model.transform().SetLocalPosition({0, 0.1f * static_cast<float>(i), 0});
      rig.models.push_back(&model);
      s.onePieceModels.emplace_back(model.transform());
    }
    // Placed away from the stone, so that a later match with the model's pose proves the fragments
    // were moved there.
    platform::GameObject& root = Make("Fragments", at + glm::vec3(5, 5, 5), &s.gameObject());
    root.SetActive(false);
    std::vector<platform::Ref<platform::Rigidbody>> bodies;
    for (float x : {-0.8f, 0.8f}) {
      platform::GameObject& piece = Make("Piece", {0, 0, 0}, &root);
      // Make sets a world position, so the place within the fragment root has to be set
      // afterwards. The pieces lie on opposite sides and therefore have different offsets from a
      // blast.
      piece.transform().SetLocalPosition({x, 0.5f, 0});
      rig.pieces.push_back(&AddBody(piece, true, false));
      AddBox(piece, glm::vec3(0.2f));
      bodies.emplace_back(*rig.pieces.back());
    }
    s.fragment = Fragment(platform::Ref<platform::GameObject>(root), bodies);
    s.useRandomRotation = randomRotation;
    s.randomYRotations = std::move(rotations);
    s.shatteringSettings = std::make_shared<ShatteringSettings>();
    rig.stone = &s;
    rig.fragmentRoot = &root;
    return rig;
  }

  static int ShownModels(const Rig& rig) {
    int shown = 0;
    for (const auto* m : rig.models)
      shown += m->activeSelf() ? 1 : 0;
    return shown;
  }
};

// One setup of the stone together with the holder angles that may come out of it. With several
// rotations to choose from, a match with any one of them will do.
struct CreationCase {
  std::string name;
  friend void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }
  bool useRandomRotation;
  std::vector<float> rotations;
  int models;
  std::vector<float> allowedTurns;  // the holder's possible turns after creation
};

class StoneCreationTest : public StoneTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(StoneCreationTest, TurnsTheHolderAndShowsExactlyOneModel) {
  const CreationCase& c = GetParam();
  // Several seeds are tried because a single one would show just one of the possible choices.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    MathUtility::Seed(seed);
    Rig rig = MakeStone(1, c.models, c.useRandomRotation, c.rotations);
    const glm::quat turn = rig.stone->modelHolder->localRotation();
    bool allowed = false;
    for (float degrees : c.allowedTurns)
      allowed = allowed || Angle(turn, platform::math::AngleAxis(degrees, {0, 1, 0})) < 0.1f;
    EXPECT_TRUE(allowed) << "seed " << seed;
    EXPECT_EQ(ShownModels(rig), 1) << "seed " << seed;
    ASSERT_NE(rig.stone->SelectedOnePieceModel(), nullptr);
    EXPECT_TRUE(rig.stone->SelectedOnePieceModel()->activeSelf());
    // The stone is removed and a frame is run before the next seed, so that stones do not pile up
    // in the same place.
    engine.Destroy(rig.stone->gameObject());
    engine.RunFrame();
  }
}

// In the single-turn case the holder ends at 90 and not at 120: the chosen angle replaces its
// starting 30 instead of adding to it. In the first case the list holds 90 but the flag is off, so
// 30 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoneCreationTest,
    ::testing::Values(
        CreationCase{"NoRandomRotationKeepsTheHolder", false, {90.0f}, 2, {30.0f}},
        CreationCase{"SingleTurn", true, {90.0f}, 2, {90.0f}},
        CreationCase{"OneOfSeveralTurns", true, {0.0f, 90.0f, 180.0f}, 3, {0.0f, 90.0f, 180.0f}},
        CreationCase{"SingleModel", true, {-45.0f}, 1, {-45.0f}}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(StoneTest, EveryModelGetsPickedOverSeeds) {
  std::set<std::string> picked;
  for (std::uint32_t i = 1; i <= 30; ++i) {
    // The product wraps around in 32 bits, which spreads the seeds far apart: 2 gives 1013904226.
    // Thirty neighbouring numbers might start the generator too much alike to show both models.
    MathUtility::Seed(i * 2654435761u);
    Rig rig = MakeStone(1, 2, false);
    // The name is copied because the model itself is destroyed with its stone a moment later.
    picked.insert(rig.stone->SelectedOnePieceModel()->name());
    engine.Destroy(rig.stone->gameObject());
    engine.RunFrame();
  }
  EXPECT_EQ(picked, (std::set<std::string>{"Model 0", "Model 1"}));
}

// The first hit takes the stone from 2 to 1 and must leave everything as it was, bodies included.
// The second one swaps the model for the fragments, all before any frame runs.
TEST_F(StoneTest, BreaksIntoItsFragmentsWhereTheModelStoodOnTheLastHitPoint) {
  Rig rig = MakeStone(2, 2, true, {90.0f});
  Stone& stone = *rig.stone;
  platform::GameObject* model = stone.SelectedOnePieceModel();

  EXPECT_FALSE(stone.RocketHit(1, {0, 0, 9}));
  EXPECT_TRUE(model->activeSelf());
  EXPECT_FALSE(rig.fragmentRoot->activeSelf());
  EXPECT_TRUE(rig.pieces[0]->isKinematic());

  EXPECT_TRUE(stone.RocketHit(1, {0, 0, 9}));
  EXPECT_FALSE(stone.destroyableCollider->enabled());
  EXPECT_FALSE(model->activeSelf());
  ASSERT_TRUE(rig.fragmentRoot->activeSelf());
  // The hidden model still has its pose, so it can serve as the reference for where the fragments
  // belong.
  EXPECT_TRUE(Near(rig.fragmentRoot->transform().position(), model->transform().position(), 1e-5f));
  EXPECT_LT(Angle(rig.fragmentRoot->transform().rotation(), model->transform().rotation()), 0.1f);
  for (const auto* piece : rig.pieces) {
    EXPECT_FALSE(piece->isKinematic());
    EXPECT_TRUE(piece->useGravity());
  }
  EXPECT_EQ(destroyedEvents, 1);
  // A further hit reports the stone as dead but must not raise the destroyed event a second time.
  EXPECT_TRUE(stone.RocketHit(1, {0, 0, 9})) << "a dead stone answers true again";
  EXPECT_EQ(destroyedEvents, 1);
}

TEST_F(StoneTest, ExplosionPushesEachFragmentAlongItsOwnOffsetFromTheBlast) {
  Rig rig = MakeStone(1, 1, false);
  Stone& stone = *rig.stone;
  // The fragments take the model's pose first, so work out where they will be.
  const platform::Transform& model = stone.SelectedOnePieceModel()->transform();
  const glm::vec3 blast(0, 3, 6);
  // Each direction includes a random upward share, so the dry run has to go through the pieces in
  // the same order as the stone does.
  MathUtility::Seed(21);
  std::vector<glm::vec3> expected;
  for (const auto* piece : rig.pieces) {
    // The place the piece will have once the root takes the model's pose. At this point the root
    // still stands elsewhere, so the piece's current world position would give a wrong offset.
    const glm::vec3 at = model.position() + model.rotation() * piece->transform().localPosition();
    expected.push_back(PushDirectionFromOffset(at - blast));
  }
  MathUtility::Seed(21);
  stone.TNTExploded(1, blast, 5.0f, 0.0f);
  ASSERT_TRUE(stone.IsDead());
  EXPECT_TRUE(rig.fragmentRoot->activeSelf());
  Step();
  const glm::vec3 fall = platform::PhysicsWorld::Get().gravity() * platform::Time::FixedDeltaTime();
  for (std::size_t i = 0; i < rig.pieces.size(); ++i)
    EXPECT_TRUE(Near(rig.pieces[i]->velocity(), expected[i] * 5.0f + fall, 1e-3f)) << "piece " << i;
  EXPECT_NE(expected[0].y, expected[1].y) << "each piece draws its own upward share";
}

TEST_F(StoneTest, ExplosionThatLeavesItStandingChangesNothingVisible) {
  Rig rig = MakeStone(3, 1, false);
  rig.stone->TNTExploded(1, {0, 0, 8}, 5.0f, 1.0f);
  EXPECT_EQ(rig.stone->CurrentHP(), 2);
  EXPECT_TRUE(rig.stone->SelectedOnePieceModel()->activeSelf());
  EXPECT_FALSE(rig.fragmentRoot->activeSelf());
}

// ---- phase gate ---------------------------------------------------------------------------------

class PhaseGateTest : public ObstacleWorld {
 protected:
  // Parts and fragment roots are matched by index, while the pieces of both roots follow one
  // another in a single list, two for each root.
  struct Rig {
    PhaseGate* gate = nullptr;
    platform::GameObject* alarms = nullptr;
    std::vector<platform::GameObject*> parts;
    std::vector<platform::GameObject*> fragmentRoots;
    std::vector<platform::Rigidbody*> pieces;
    platform::Animator* guard = nullptr;
    platform::Animator* offDutyGuard = nullptr;
    platform::GameObject* barracks = nullptr;
  };

  platform::Animator& MakeEnemy(const std::string& name, platform::GameObject* parent) {
    platform::GameObject& enemy = Make(name, {0, 0, 12}, parent);
    auto& animator = enemy.AddComponent<platform::Animator>();
    // Two states joined by the Turn trigger. The tests look for the trigger as pending before any
    // frame runs, since the animator may use it up once it updates.
    animator.SetStateMachine({{"Idle"}, {"Turned"}}, {{"Idle", "Turned", "Turn"}});
    return animator;
  }

  // Builds a gate with two parts, a fragment root for each, an alarm object and two guards. As
  // with the stone, the gate starts when the batch closes on return.
  Rig MakeGate(std::int32_t hp) {
    Rig rig;
    Engine::LifecycleBatch batch(engine);
    const glm::vec3 at(0, 0, 10);
    PhaseGate& g = MakeObstacle<PhaseGate>("Gate", at, hp);
    platform::GameObject& alarms = Make("Alarms", at, &g.gameObject());
    g.alarmParent = platform::Ref<platform::GameObject>(alarms);
    for (int i = 0; i < 2; ++i) {
      const float x = i == 0 ? -1.5f : 1.5f;
      platform::GameObject& part =
          Make("Part " + std::to_string(i), at + glm::vec3(x, 1, 0), &g.gameObject());
      // The parts are turned 20 and -40 degrees and stand on opposite sides, so fragments placed
      // by the wrong part would fail the pose checks.
      part.transform().SetRotation(platform::math::AngleAxis(i == 0 ? 20.0f : -40.0f, {0, 0, 1}));
      rig.parts.push_back(&part);
      g.onePieceModels.emplace_back(part.transform());
      platform::GameObject& root =
          Make("Fragments " + std::to_string(i), {9, 9, 9}, &g.gameObject());
      root.SetActive(false);
      rig.fragmentRoots.push_back(&root);
      std::vector<platform::Ref<platform::Rigidbody>> bodies;
      for (float y : {-0.5f, 0.5f}) {
        platform::GameObject& piece = Make("Piece", {0, 0, 0}, &root);
        piece.transform().SetLocalPosition({0, y, 0});
        rig.pieces.push_back(&AddBody(piece, true, false));
        AddBox(piece, glm::vec3(0.2f));
        bodies.emplace_back(*rig.pieces.back());
      }
      g.fragments.emplace_back(platform::Ref<platform::GameObject>(root), bodies);
    }
    rig.guard = &MakeEnemy("Guard", nullptr);
    // A parent for the second guard: switching it off makes that guard inactive in the hierarchy
    // while its own active flag stays on.
    rig.barracks = &Make("Barracks", {0, 0, 12});
    rig.offDutyGuard = &MakeEnemy("Off-duty Guard", rig.barracks);
    g.enemyAnimators = {platform::Ref<platform::Animator>(*rig.guard),
                        platform::Ref<platform::Animator>(*rig.offDutyGuard)};
    g.shatteringSettings = std::make_shared<ShatteringSettings>();
    rig.gate = &g;
    rig.alarms = &alarms;
    return rig;
  }
};

// A fallen gate stays until the level goes, and so do its fragments: those that fell off the stage
// farther than the camera sees are no longer synced (they go on falling in the physics world, out
// of sight), those that came to rest stay synced, and without a camera nothing is taken out.
struct FallCase {
  // The flag at the end is the expected outcome: whether the pieces have stopped being synced
  // after five seconds.
  const char* name;
  bool camera;
  bool stageUnderTheGate;
  bool retired;
};
void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class FallenFragmentsTest : public PhaseGateTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallenFragmentsTest, FragmentsOutOfReachAreNoLongerSynced) {
  const FallCase& c = GetParam();
  constexpr float kFar = 10.0f;
  if (c.camera) {
    auto& camera = Make("Camera", {0, 5, 0}).AddComponent<platform::Camera>();
    camera.farClipPlane = kFar;
  }
  // The stage: a slab under the gate, or one far off the gate's side.
  AddBox(Make("Stage", c.stageUnderTheGate ? glm::vec3(0, -1, 10) : glm::vec3(0, -1, -60)),
         {40, 1, 40});
  Rig rig = MakeGate(1);
  RunSeconds(0.1);
  ASSERT_TRUE(rig.gate->RocketHit(1, {0, 0, 9}));
  // Under a gravity of 9.81 the pieces drop about 5 units in the first second, give or take the
  // small random push. That is far above the line near -22.3, so they must still be synced in
  // every case.
  RunSeconds(1.0);
  for (platform::Rigidbody* piece : rig.pieces)
    EXPECT_TRUE(piece->poseSynced()) << "taken out within sight of the camera";
  RunSeconds(4.0);
  if (c.camera) {
    // Below the stage's bottom by the far plane's farthest corner on a 3:1 screen.
    const float slope = std::tan(glm::radians(60.0f) * 0.5f);
    // The slab is centred at -1 and is 1 high, so its bottom is at -1.5. The corner of a 3:1 view
    // lies at far * sqrt(1 + s² + (3s)²), which is where the 10 comes from. With s² = 1/3 the root
    // is about 2.08, so the line is near -22.3.
    EXPECT_NEAR(rig.gate->fallenPieces().Line(), -1.5f - kFar * std::sqrt(1 + slope * slope * 10),
                1e-3f);
  }
  for (platform::Rigidbody* piece : rig.pieces) {
    EXPECT_EQ(piece->poseSynced(), !c.retired);
    // The transform is what gets drawn and the body holds the simulated position; the two agree
    // for as long as the body is synced.
    const float shown = piece->transform().position().y;
    const float simulated = piece->position().y;
    if (c.retired) {
      EXPECT_LT(shown, rig.gate->fallenPieces().Line());
      // The transform stopped just after crossing the line, while the body kept falling until the
      // end of the run, so the gap between them has become wide.
      EXPECT_LT(simulated, shown - 20.0f) << "it goes on falling in the physics world";
    } else {
      EXPECT_NEAR(simulated, shown, 1e-3f);
      if (c.stageUnderTheGate) {
        // The top of the slab is at -0.5, so a piece lying on it stays above this bound and one
        // that slipped through would not.
        EXPECT_GT(shown, -1.0f) << "rests on the stage";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, FallenFragmentsTest,
                         ::testing::Values(FallCase{"FellOffTheStage", true, false, true},
                                           FallCase{"CameToRestOnTheStage", true, true, false},
                                           FallCase{"FellOffWithoutACamera", false, false, false}),
                         [](const ::testing::TestParamInfo<FallCase>& info) {
                           return std::string(info.param.name);
                         });

// The rig leaves the alarm object active, so it is the gate's own start that switches it off.
TEST_F(PhaseGateTest, AlarmsStartOff) {
  Rig rig = MakeGate(1);
  EXPECT_FALSE(rig.alarms->activeSelf());
}

TEST_F(PhaseGateTest, TwoHitPointsTakeTwoRocketsAndTheSecondRaisesTheAlarm) {
  Rig rig = MakeGate(2);
  // Done before the hits, because the gate decides which guards turn at the moment it falls.
  rig.barracks->SetActive(false);
  PhaseGate& gate = *rig.gate;

  EXPECT_FALSE(gate.RocketHit(1, {0, 0, 9}));
  EXPECT_FALSE(rig.alarms->activeSelf());
  for (const auto* part : rig.parts)
    EXPECT_TRUE(part->activeSelf());
  EXPECT_FALSE(rig.guard->IsTriggerPending(PhaseGate::Turn));

  EXPECT_TRUE(gate.RocketHit(1, {0, 0, 9}));
  EXPECT_TRUE(rig.alarms->activeSelf());
  for (std::size_t i = 0; i < rig.parts.size(); ++i) {
    EXPECT_FALSE(rig.parts[i]->activeSelf());
    ASSERT_TRUE(rig.fragmentRoots[i]->activeSelf());
    EXPECT_TRUE(Near(rig.fragmentRoots[i]->transform().position(),
                     rig.parts[i]->transform().position(), 1e-5f));
    EXPECT_LT(
        Angle(rig.fragmentRoots[i]->transform().rotation(), rig.parts[i]->transform().rotation()),
        0.1f);
  }
  for (const auto* piece : rig.pieces)
    EXPECT_FALSE(piece->isKinematic());
  // Read straight after the hit, with no frame in between, while the trigger is still waiting to
  // be used.
  EXPECT_TRUE(rig.guard->IsTriggerPending(PhaseGate::Turn));
  EXPECT_FALSE(rig.offDutyGuard->IsTriggerPending(PhaseGate::Turn))
      << "an enemy inactive in the hierarchy does not turn";
  EXPECT_EQ(destroyedEvents, 1);
  EXPECT_EQ(destroyedTypes,
            std::vector<Gameplay::DamageableType>{Gameplay::DamageableType::PhaseGate});
}

// Unlike a stone, whose pieces are each pushed along their own offset, a gate draws one direction
// from its own position and uses it for all its pieces. The dry run therefore makes a single call.
TEST_F(PhaseGateTest, ExplosionPushesEveryFragmentAlongOneDirectionFromTheGate) {
  Rig rig = MakeGate(1);
  const glm::vec3 blast(-2, 0, 7);
  MathUtility::Seed(31);
  const glm::vec3 d = ExplosionPushDirection(rig.gate->transform().position(), blast);
  MathUtility::Seed(31);
  rig.gate->TNTExploded(1, blast, 3.0f, 0.0f);
  EXPECT_TRUE(rig.alarms->activeSelf());
  EXPECT_TRUE(rig.guard->IsTriggerPending(PhaseGate::Turn));
  Step();
  const glm::vec3 fall = platform::PhysicsWorld::Get().gravity() * platform::Time::FixedDeltaTime();
  // A piece that drew its own direction would differ in its upward share and fall outside the
  // tolerance.
  for (const auto* piece : rig.pieces)
    EXPECT_TRUE(Near(piece->velocity(), d * 3.0f + fall, 1e-3f));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
