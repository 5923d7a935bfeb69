// The step takes poses from transforms and gives them back only for what changed: a world full of
// colliders and bodies that keep still costs the step no visit, and one that moved is synced
// whatever else the world holds.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace platform::testing {
namespace {

enum class Mover {
  Nothing,
  StaticCollider,
  KinematicBody,
  BodilessTrigger,
  TriggerOnAKinematicBody
};

struct SyncCase {
  Mover mover;
  int bystanders;  // static boxes, kinematic bodies and triggers on them that keep still
};

void PrintTo(const SyncCase& c, std::ostream* os) {
  static const char* const kNames[] = {"Nothing", "StaticCollider", "KinematicBody",
                                       "BodilessTrigger", "TriggerOnAKinematicBody"};
  *os << kNames[static_cast<int>(c.mover)] << " among " << c.bystanders;
}

class SyncTest : public PhysicsTest, public ::testing::WithParamInterface<SyncCase> {
 protected:
  // Builds the bystanders and the mover at x = 0, lets everything rest, then moves the mover to
  // x = 5 (unless nothing moves) and steps once. Returns that step's sync count.
  std::size_t MoveAndStep() {
    for (int i = 0; i < GetParam().bystanders; ++i) {
      const float z = 10.0f + 3.0f * static_cast<float>(i);
      AddBox(Make("Static " + std::to_string(i), {-20, 0, z}), {1, 1, 1});
      GameObject& body = Make("Kinematic " + std::to_string(i), {-30, 0, z});
      AddBox(body, {1, 1, 1});
      AddBody(body, true);
      GameObject& zone = Make("Zone " + std::to_string(i), {-30, 2, z});
      zone.transform().SetParent(&body.transform());
      AddBox(zone, {1, 1, 1}, true);
    }
    GameObject& mover = Make("Mover", {0, 0, 0});
    Transform* moved = &mover.transform();
    switch (GetParam().mover) {
      case Mover::Nothing:
      case Mover::StaticCollider:
        AddBox(mover, {1, 1, 1});
        break;
      case Mover::KinematicBody:
        AddBox(mover, {1, 1, 1});
        AddBody(mover, true);
        break;
      case Mover::BodilessTrigger:
        AddBox(mover, {1, 1, 1}, true);
        break;
      case Mover::TriggerOnAKinematicBody: {
        AddBody(mover, true);
        GameObject& zone = Make("Mover Zone", {0, 0, 0});
        zone.transform().SetParent(&mover.transform());
        AddBox(zone, {1, 1, 1}, true);
        break;
      }
    }
    Steps(60);
    EXPECT_EQ(world.lastStepSyncCount(), 0u) << "a world at rest is walked";
    if (GetParam().mover != Mover::Nothing) moved->SetPosition({5, 0, 0});
    Step();
    return world.lastStepSyncCount();
  }
};

TEST_P(SyncTest, OnlyWhatMovedIsSyncedAndBulletSeesItWhereItWent) {
  const std::size_t synced = MoveAndStep();
  RaycastHit hit;
  const bool atNewPlace = world.Raycast({5, 5, 0}, {0, -1, 0}, hit, 10.0f);
  const bool atOldPlace = world.Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f);
  if (GetParam().mover == Mover::Nothing) {
    EXPECT_EQ(synced, 0u);
    EXPECT_TRUE(atOldPlace);
    EXPECT_FALSE(atNewPlace);
  } else {
    // The collider and, where there is one, its body; bystanders never count.
    EXPECT_GE(synced, 1u);
    EXPECT_LE(synced, 3u);
    EXPECT_TRUE(atNewPlace);
    EXPECT_FALSE(atOldPlace);
  }
  Step();
  EXPECT_EQ(world.lastStepSyncCount(), 0u) << "what moved once is synced once";
}

INSTANTIATE_TEST_SUITE_P(
    , SyncTest,
    ::testing::Values(SyncCase{Mover::Nothing, 4}, SyncCase{Mover::Nothing, 60},
                      SyncCase{Mover::StaticCollider, 4}, SyncCase{Mover::StaticCollider, 60},
                      SyncCase{Mover::KinematicBody, 4}, SyncCase{Mover::KinematicBody, 60},
                      SyncCase{Mover::BodilessTrigger, 4}, SyncCase{Mover::BodilessTrigger, 60},
                      SyncCase{Mover::TriggerOnAKinematicBody, 4},
                      SyncCase{Mover::TriggerOnAKinematicBody, 60}));

// A falling box is written back every step with the trigger riding on it; once it sleeps on the
// floor neither is visited, and the trigger stays where the box came to rest.
TEST_F(PhysicsTest, AFallingBodyIsSyncedUntilItSleeps) {
  AddBox(Make("Floor", {0, -0.5f, 0}), {20, 1, 20});
  GameObject& box = Make("Box", {0, 3, 0});
  AddBox(box, {1, 1, 1});
  AddBody(box, false);
  GameObject& zone = Make("Zone", {0, 4, 0});  // just above the box
  zone.transform().SetParent(&box.transform());
  AddBox(zone, {0.5f, 0.5f, 0.5f}, true);
  Step();
  Step();
  EXPECT_GE(world.lastStepSyncCount(), 2u) << "the box and its trigger";
  EXPECT_LT(box.transform().position().y, 3.0f);
  Steps(200);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(world.lastStepSyncCount(), 0u) << "a sleeping body is walked";
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, kAllLayers, QueryTriggers::Collide));
  EXPECT_EQ(&hit.collider->gameObject(), &zone);
  EXPECT_NEAR(hit.point.y, 1.75f, 0.06f);
}

// A body whose pose is not synced goes on in the world as its synced twin does, while its
// transform neither follows it nor moves it; synced again, the transform takes its pose.
TEST_F(PhysicsTest, ABodyWhosePoseIsNotSyncedFallsOnUnseenByItsTransform) {
  GameObject& twin = Make("Twin", {-5, 10, 0});
  AddBox(twin, {1, 1, 1});
  Rigidbody& synced = AddBody(twin, false);
  GameObject& box = Make("Box", {5, 10, 0});
  AddBox(box, {1, 1, 1});
  Rigidbody& body = AddBody(box, false);
  Steps(5);
  body.SetPoseSynced(false);
  const glm::vec3 left = box.transform().position();
  box.transform().SetPosition({5, 50, 0});  // no news to the body
  Steps(20);
  EXPECT_EQ(box.transform().position(), glm::vec3(5, 50, 0));
  EXPECT_NEAR(body.position().y, synced.position().y, 1e-5f);
  EXPECT_NEAR(body.position().y, twin.transform().position().y, 1e-5f);
  EXPECT_LT(body.position().y, left.y - 1.0f);
  EXPECT_EQ(world.lastStepSyncCount(), 1u) << "only the twin is written back";
  body.SetPoseSynced(true);
  EXPECT_NEAR(box.transform().position().y, body.position().y, 1e-5f);
  Step();
  EXPECT_NEAR(box.transform().position().y, twin.transform().position().y, 1e-5f);
}

// Layer changes are not told to the world one by one; the step after one still sees the new
// layer.
TEST_F(PhysicsTest, ALayerChangedDuringPlayCountsFromTheNextStep) {
  GameObject& box = Make("Box", {0, 0, 0}, 3);
  AddBox(box, {1, 1, 1});
  Steps(10);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, LayerBit(3)));
  box.SetLayer(4);
  Step();
  EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, LayerBit(3)));
  EXPECT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, LayerBit(4)));
}

}  // namespace
}  // namespace platform::testing
