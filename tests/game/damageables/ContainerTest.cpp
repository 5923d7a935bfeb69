/*
 * Tests the stages a Container passes through as rockets strike it or an explosion reaches it. The
 * first hit swaps the model for fragments held in place, the second frees the half on the struck
 * side, and the third frees the other half; a blast frees both halves from the stages tried here.
 * The stage follows the number of hits, while hit points are counted separately. MakeContainer
 * builds the object and returns a Rig of bodies and start positions, against which the tests
 * compare the state after a hit.
 */
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/damageables/Container.h"
#include "platform/core/MathUtil.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::Engine;

// A container with two fragments per half under a hidden fragment root and two hidden half
// colliders, as the editor prepares it.
class ContainerTest : public ObstacleWorld {
 protected:
  // Keeps the pieces by side, with their world positions from before a hit, so that a test can
  // measure how far the hit shifts them.
  struct Rig {
    Container* container = nullptr;
    std::vector<platform::Rigidbody*> left;
    std::vector<platform::Rigidbody*> right;
    std::vector<glm::vec3> leftStart;
    std::vector<glm::vec3> rightStart;
  };

  Rig MakeContainer(float yawDegrees, std::int32_t hp) {
    Rig rig;
    Engine::LifecycleBatch batch(engine);
    const glm::vec3 at(0, 0, 10);
    Container& c = MakeObstacle<Container>("Container", at, hp, 3.0f, GameLayers::CONTAINER);
    c.transform().SetRotation(platform::math::AngleAxis(yawDegrees, {0, 1, 0}));
    c.model = platform::Ref<platform::GameObject>(Make("Model", at, &c.gameObject()));
    platform::GameObject& root = Make("Fragments", at, &c.gameObject());
    root.SetActive(false);
    c.fragmentRoot = platform::Ref<platform::GameObject>(root);
    // Side 0 is left at local x -0.7 and side 1 is right at 0.7; with two z values per side this
    // makes four pieces.
    for (int side = 0; side < 2; ++side) {
      const float x = side == 0 ? -0.7f : 0.7f;
      for (float z : {-0.3f, 0.3f}) {
        platform::GameObject& piece = Make("Piece", {0, 0, 0}, &root);
        piece.transform().SetLocalPosition({x, 0, z});
        platform::Rigidbody& body = AddBody(piece, true, false);
        AddBox(piece, glm::vec3(0.2f));
        (side == 0 ? rig.left : rig.right).push_back(&body);
        (side == 0 ? c.leftRigidbodies : c.rightRigidbodies).emplace_back(body);
        (side == 0 ? rig.leftStart : rig.rightStart).push_back(piece.transform().position());
      }
    }
    for (int side = 0; side < 2; ++side) {
      platform::GameObject& half =
          Make(side == 0 ? "Left Half" : "Right Half", at, &c.gameObject(), GameLayers::CONTAINER);
      AddBox(half, {0.5f, 1, 1});
      half.SetActive(false);
      (side == 0 ? c.leftCollider : c.rightCollider) = platform::Ref<platform::GameObject>(half);
    }
    c.shatteringSettings = std::make_shared<ShatteringSettings>();
    rig.container = &c;
    return rig;
  }

  // Both flags matter: a body left kinematic is not moved by forces, and one without gravity would
  // not fall.
  static bool Free(const platform::Rigidbody* body) {
    return !body->isKinematic() && body->useGravity();
  }
  static bool AllFree(const std::vector<platform::Rigidbody*>& bodies) {
    for (const auto* b : bodies)
      if (!Free(b)) return false;
    return true;
  }
  // Looks at the kinematic flag alone, so it is not the exact opposite of AllFree: a list with one
  // held and one freed body fails both.
  static bool AllHeld(const std::vector<platform::Rigidbody*>& bodies) {
    for (const auto* b : bodies)
      if (!b->isKinematic()) return false;
    return true;
  }
};

TEST_F(ContainerTest, FirstHitShattersInPlaceAndBothHalvesStillBlock) {
  Rig rig = MakeContainer(30.0f, 3);
  Container& c = *rig.container;
  EXPECT_FALSE(c.RocketHit(1, c.transform().position()));

  EXPECT_EQ(c.RocketHitCount(), 1);
  EXPECT_EQ(c.CurrentHP(), 2);
  EXPECT_TRUE(c.rb->isKinematic());
  EXPECT_FALSE(c.model->activeSelf());
  ASSERT_TRUE(c.fragmentRoot->activeSelf());
  EXPECT_EQ(c.fragmentRoot->transform().position(), c.transform().position());
  // A quaternion and its negative describe the same rotation, so the dot product below may be 1 or
  // -1; hence the absolute value.
  const glm::quat modelRotation = c.model->transform().rotation();
  EXPECT_NEAR(std::abs(glm::dot(c.fragmentRoot->transform().rotation(), modelRotation)), 1.0f,
              1e-5f);
  EXPECT_TRUE(c.leftCollider->activeSelf());
  EXPECT_TRUE(c.rightCollider->activeSelf());

  bool anyMoved = false;
  for (int side = 0; side < 2; ++side) {
    const auto& bodies = side == 0 ? rig.left : rig.right;
    const auto& start = side == 0 ? rig.leftStart : rig.rightStart;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const glm::vec3 now = bodies[i]->transform().position();
      const glm::vec3 jitter = now - start[i];
      // The shift is limited per axis and not by length, so a piece can move by up to the square
      // root of 3 times SHATTER_JITTER.
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_LE(std::abs(jitter[axis]), Container::SHATTER_JITTER + 1e-6f);
      // A single piece may happen to stay put, so movement is required of at least one of the
      // four.
      anyMoved = anyMoved || jitter != glm::vec3(0.0f);
      EXPECT_EQ(bodies[i]->position(), now) << "body and transform move together";
      EXPECT_TRUE(bodies[i]->isKinematic());
    }
  }
  EXPECT_TRUE(anyMoved);
  EXPECT_EQ(destroyedEvents, 0);
}

struct SideCase {
  std::string name;
  friend void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }
  float yaw;            // degrees about world up
  glm::vec3 hitOffset;  // second hit, from the container's position
  bool rightFirst;
};

class ContainerSideTest : public ContainerTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(ContainerSideTest, SecondHitKnocksAwayTheStruckHalfAndTheThirdTheOther) {
  const SideCase& c = GetParam();
  Rig rig = MakeContainer(c.yaw, 3);
  Container& container = *rig.container;
  const glm::vec3 at = container.transform().position();
  container.RocketHit(1, at);

  EXPECT_FALSE(container.RocketHit(1, at + c.hitOffset));
  const auto& struck = c.rightFirst ? rig.right : rig.left;
  const auto& other = c.rightFirst ? rig.left : rig.right;
  platform::GameObject& struckHalf =
      *(c.rightFirst ? container.rightCollider : container.leftCollider);
  platform::GameObject& otherHalf =
      *(c.rightFirst ? container.leftCollider : container.rightCollider);
  EXPECT_TRUE(AllFree(struck));
  EXPECT_TRUE(AllHeld(other));
  EXPECT_FALSE(struckHalf.activeSelf());
  EXPECT_TRUE(otherHalf.activeSelf());
  EXPECT_EQ(container.LeftPartHit(), !c.rightFirst);

  // Strikes the same side as before and still frees the other half, so the third hit goes by what
  // is left and not by where it lands. The hit points run 3, 2, 1, 0, and true comes with the 0.
  EXPECT_TRUE(container.RocketHit(1, at + c.hitOffset)) << "hp 3: the third hit finishes it";
  EXPECT_TRUE(AllFree(other));
  EXPECT_FALSE(container.leftCollider->activeSelf());
  EXPECT_FALSE(container.rightCollider->activeSelf());
  EXPECT_FALSE(container.destroyableCollider->enabled());
  EXPECT_EQ(destroyedEvents, 0);
  EXPECT_TRUE(destroyedTypes.empty());

  Step();
  for (const auto* body : rig.left)
    EXPECT_GT(glm::length(body->velocity()), 0.0f) << "a scattered piece moves";
}

// Sides are measured from the container's own forward. At yaw 90 forward points along world +x, so
// its right is world -z and the offset {0, 0, -1} strikes the right half. Exactly ahead and
// exactly behind both count as left, and height does not decide: {0.3, 2, 0} is right because of
// its x of 0.3.
INSTANTIATE_TEST_SUITE_P(
    Sides, ContainerSideTest,
    ::testing::Values(SideCase{"RightOfForward", 0.0f, {1, 0, 0.2f}, true},
                      SideCase{"LeftOfForward", 0.0f, {-1, 0, 0.2f}, false},
                      SideCase{"StraightAheadCountsAsLeft", 0.0f, {0, 0, 1}, false},
                      SideCase{"StraightBehindCountsAsLeft", 0.0f, {0, 0, -1}, false},
                      SideCase{"BehindRight", 0.0f, {1, 0, -1}, true},
                      SideCase{"AboveTheRightSide", 0.0f, {0.3f, 2, 0}, true},
                      SideCase{"TurnedRightOfItsForward", 90.0f, {0, 0, -1}, true},
                      SideCase{"TurnedLeftOfItsForward", 90.0f, {0, 0, 1}, false}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return info.param.name; });

struct AngleCase {
  std::string name;
  friend void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }
  glm::vec3 forward;
  glm::vec3 v;
  float degrees;
};

class FindDirectionTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(FindDirectionTest, SignedAngleAboutUp) {
  EXPECT_NEAR(Container::FindDirection(GetParam().forward, GetParam().v), GetParam().degrees,
              1e-3f);
}

// The angle is positive to the right, and the length of the offset does not matter. {-1, 0, -1}
// lies 45 degrees past full left, giving -135. Directly behind gives +180 and not -180, and a zero
// offset gives 0 instead of an undefined angle.
INSTANTIATE_TEST_SUITE_P(Angles, FindDirectionTest,
                         ::testing::Values(AngleCase{"Right", {0, 0, 1}, {1, 0, 0}, 90.0f},
                                           AngleCase{"Left", {0, 0, 1}, {-1, 0, 0}, -90.0f},
                                           AngleCase{"Ahead", {0, 0, 1}, {0, 0, 3}, 0.0f},
                                           AngleCase{"Behind", {0, 0, 1}, {0, 0, -2}, 180.0f},
                                           AngleCase{"ZeroOffset", {0, 0, 1}, {0, 0, 0}, 0.0f},
                                           AngleCase{"BackLeft", {0, 0, 1}, {-1, 0, -1}, -135.0f}),
                         [](const ::testing::TestParamInfo<AngleCase>& info) {
                           return info.param.name;
                         });

TEST_F(ContainerTest, StagesFollowTheHitCountNotTheHitPoints) {
  Rig rig = MakeContainer(0.0f, 1);
  Container& c = *rig.container;
  // The single hit point is used up here, while the stage only moves on to the first one, so both
  // halves still stand.
  EXPECT_TRUE(c.RocketHit(1, c.transform().position()));
  EXPECT_TRUE(c.IsDead());
  EXPECT_FALSE(c.destroyableCollider->enabled());
  EXPECT_TRUE(c.leftCollider->activeSelf()) << "dead, yet shattered in place only";
  EXPECT_TRUE(c.rightCollider->activeSelf());
  EXPECT_TRUE(AllHeld(rig.left));
  EXPECT_TRUE(AllHeld(rig.right));

  // A dead container still takes hits: this one brings the count to 2 and frees the right half,
  // just as it would with hit points left.
  c.RocketHit(1, c.transform().position() + glm::vec3(1, 0, 0));
  EXPECT_EQ(c.RocketHitCount(), 2);
  EXPECT_TRUE(AllFree(rig.right));
  EXPECT_TRUE(AllHeld(rig.left));
  EXPECT_EQ(destroyedEvents, 0);
}

TEST_F(ContainerTest, FourthHitChangesNothing) {
  Rig rig = MakeContainer(0.0f, 10);
  Container& c = *rig.container;
  for (int i = 0; i < 3; ++i)
    c.RocketHit(1, c.transform().position() + glm::vec3(1, 0, 0));
  // Read after both halves are gone. The next hit comes from the left, so choosing a side again
  // could change the flag. That hit still costs a hit point: 10 - 4 = 6.
  const bool left = c.LeftPartHit();
  c.RocketHit(1, c.transform().position() + glm::vec3(-1, 0, 0));
  EXPECT_EQ(c.RocketHitCount(), 4);
  EXPECT_EQ(c.CurrentHP(), 6);
  EXPECT_EQ(c.LeftPartHit(), left);
}

class ContainerExplosionTest : public ContainerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ContainerExplosionTest, ScattersEverythingAwayFromTheBlastFromAnyStage) {
  Rig rig = MakeContainer(0.0f, 5);
  Container& c = *rig.container;
  const glm::vec3 at = c.transform().position();
  for (int i = 0; i < GetParam(); ++i)
    c.RocketHit(1, at + glm::vec3(1, 0, 0));
  // Three units to the left of the centre, so the pieces at -0.7 and 0.7 both lie on its +x side
  // and must fly towards +x.
  const glm::vec3 blast = at + glm::vec3(-3, 0, 0);
  // With no earlier hit the blast has to shatter the model itself as well as scatter the pieces.
  // After two hits the right half is already free and is pushed all the same.
  c.TNTExploded(2, blast, 4.0f, 0.0f);

  // After two earlier hits this is 5 - 2 - 2 = 1, so the container survives the blast in the three
  // cases run here.
  EXPECT_EQ(c.CurrentHP(), 5 - GetParam() - 2);
  EXPECT_TRUE(c.rb->isKinematic());
  EXPECT_FALSE(c.model->activeSelf());
  EXPECT_TRUE(c.fragmentRoot->activeSelf());
  EXPECT_FALSE(c.leftCollider->activeSelf());
  EXPECT_FALSE(c.rightCollider->activeSelf());
  EXPECT_TRUE(AllFree(rig.left));
  EXPECT_TRUE(AllFree(rig.right));
  Step();
  for (const auto* side : {&rig.left, &rig.right})
    for (const auto* body : *side) {
      EXPECT_GT(body->velocity().x, 0.0f) << "away from the blast";
      EXPECT_GT(body->velocity().y, 0.0f) << "and up";
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, ContainerExplosionTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "AfterHits" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
