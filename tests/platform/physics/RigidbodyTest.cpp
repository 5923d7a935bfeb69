/*
 * Checks how rigid bodies respond to forces, gravity, contacts, teleports and changed settings,
 * and how colliders join and leave them. The tests build objects through the fixture, change them
 * through the body or its transform, advance the world in steps of 0.02 s and compare poses and
 * speeds with values worked out by hand. Several check a value before any step on purpose, because
 * some calls must take effect at once while others reach the transform only with the next step.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace platform::testing {
namespace {

struct ForceCase {
  const char* name;
  ForceMode mode;
  glm::vec3 value;
  glm::vec3 velocityAfterOneStep;  // for a 2 kg body, step 0.02 s, no gravity
};

TEST_F(PhysicsTest, ForceModesGiveTheirVelocitiesAfterOneStep) {
  // With 2 kg and 0.02 s, a force of 10 gives 10 / 2 * 0.02 = 0.1 and an acceleration of 10 gives
  // 10 * 0.02 = 0.2. An impulse of 4 gives 4 / 2 = 2, and a velocity change ignores both mass and
  // time.
  const ForceCase cases[] = {
      {"force", ForceMode::Force, {10, 0, 0}, {0.1f, 0, 0}},
      {"acceleration", ForceMode::Acceleration, {10, 0, 0}, {0.2f, 0, 0}},
      {"impulse", ForceMode::Impulse, {0, 4, 0}, {0, 2, 0}},
      {"velocity change", ForceMode::VelocityChange, {1, 2, 3}, {1, 2, 3}},
  };
  for (const ForceCase& c : cases) {
    GameObject& go = Make(c.name, {0, 100, 0});
    go.AddComponent<SphereCollider>();
    Rigidbody& rb = AddBody(go, false, false);
    rb.SetMass(2.0f);
    Step();
    rb.AddForce(c.value, c.mode);
    Step();
    const glm::vec3 v = rb.velocity();
    EXPECT_NEAR(glm::distance(v, c.velocityAfterOneStep), 0.0f, 1e-4f) << c.name;
    Step();
    // Force and acceleration act over one step only; impulses and velocity changes stay.
    EXPECT_NEAR(glm::distance(rb.velocity(), c.velocityAfterOneStep), 0.0f, 1e-4f) << c.name;
    // The cases all start at the same place, so this sphere must go or the next one would overlap
    // it and be pushed.
    engine.Destroy(go);
  }
}

TEST_F(PhysicsTest, AngularAccelerationAndVelocityChangeIgnoreInertia) {
  GameObject& go = Make("Spinner", {0, 100, 0});
  // A long box of 5 kg has an inertia of about 7.1 about y but 0.8 about x. Dividing by it would
  // turn the expected 90 * 0.02 = 1.8 into about 0.25, so the result shows that inertia is left
  // out.
  AddBox(go, {4, 1, 1});
  Rigidbody& rb = AddBody(go, false, false);
  // Any angular drag would take a part of the 1.8 expected after the step.
  rb.SetAngularDrag(0.0f);
  rb.SetMass(5.0f);
  Step();
  rb.AddTorque({0, 90, 0}, ForceMode::Acceleration);
  Step();
  EXPECT_NEAR(rb.angularVelocity().y, 90.0f * 0.02f, 1e-3f);
  rb.AddTorque({1, 0, 0}, ForceMode::VelocityChange);
  // Read without a step in between: a velocity change must show at once.
  EXPECT_NEAR(rb.angularVelocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, GravityPullsDynamicBodiesOnly) {
  GameObject& falling = Make("Falling", {0, 10, 0});
  falling.AddComponent<SphereCollider>();
  Rigidbody& fallingBody = AddBody(falling, false);
  GameObject& kinematic = Make("Kinematic", {5, 10, 0});
  kinematic.AddComponent<SphereCollider>();
  Rigidbody& kinematicBody = AddBody(kinematic, true);
  GameObject& floating = Make("Floating", {10, 10, 0});
  floating.AddComponent<SphereCollider>();
  AddBody(floating, false, false);

  Steps(50);  // one second
  // The exact fall is 4.905 m. Stepping with the already updated speed gives 9.81 * 0.0004 * (1 +
  // 2 + ... + 50), about 5.003 m, and the tolerance leaves room for that difference of 0.1.
  EXPECT_NEAR(falling.transform().position().y, 10.0f - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(fallingBody.velocity().y, -9.81f, 1e-2f);
  EXPECT_FLOAT_EQ(kinematic.transform().position().y, 10.0f);
  EXPECT_FLOAT_EQ(kinematicBody.position().y, 10.0f);
  EXPECT_FLOAT_EQ(floating.transform().position().y, 10.0f);
}

TEST_F(PhysicsTest, BodyFallsOntoAFloorAndRests) {
  // The floor's top is at y = 0, so the ball comes to rest with its centre one radius above, at
  // 0.5. Falling 2.5 m takes about 0.7 s of the 3 s simulated, and the rest is time to settle.
  AddBox(Make("Floor", {0, -0.5f, 0}), {20, 1, 20});
  GameObject& ball = Make("Ball", {0, 3, 0});
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  Rigidbody& rb = AddBody(ball, false);
  Steps(150);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.05f);
}

TEST_F(PhysicsTest, SettingPositionTeleportsAndTheTransformFollowsAfterTheStep) {
  GameObject& go = Make("Body", {0, 0, 0});
  go.AddComponent<SphereCollider>();
  Rigidbody& rb = AddBody(go, false, false);
  Step();
  rb.SetPosition({5, 1, 2});
  // The body reports its new position at once; the transform of this dynamic body is checked only
  // after the step.
  EXPECT_EQ(rb.position(), glm::vec3(5, 1, 2));
  Step();
  EXPECT_NEAR(glm::distance(go.transform().position(), glm::vec3(5, 1, 2)), 0.0f, 1e-5f);
  // Moving a dynamic body's transform teleports it too.
  go.transform().SetPosition({-3, 0, 0});
  Step();
  EXPECT_NEAR(glm::distance(rb.position(), glm::vec3(-3, 0, 0)), 0.0f, 1e-5f);
}

// Also after both have rested long enough to sleep (a still kinematic body rests inside Bullet).
TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
  AddBox(Make("Floor", {0, -0.5f, 0}), {40, 1, 40});
  for (const int rest : {10, 150}) {
    SCOPED_TRACE("after " + std::to_string(rest) + " steps at rest");
    // The two rounds run 10 m apart, so the pair left over from the first cannot touch the second.
    const float z = rest == 10 ? -5.0f : 5.0f;
    GameObject& crate = Make("Crate", {0, 0.5f, z});
    AddBox(crate, {1, 1, 1});
    Rigidbody& crateBody = AddBody(crate, false);
    GameObject& pusher = Make("Pusher", {-2, 0.5f, z});
    AddBox(pusher, {1, 1, 1});
    AddBody(pusher, true);
    Steps(rest);
    // Guards the point of the second round: the crate has to be asleep before the push, or waking
    // it would go untested.
    if (rest > 100) {
      EXPECT_TRUE(crateBody.IsSleeping());
    }
    for (int i = 0; i < 50; ++i) {
      // At 0.06 m per step the pusher moves at 3 m/s. Its centre passes x = -1, where the boxes
      // touch, at i = 17 and ends at 0.94. A crate that was not woken would stay at x = 0 and fail
      // both checks.
      pusher.transform().SetPosition({-2.0f + 0.06f * static_cast<float>(i), 0.5f, z});
      Step();
    }
    EXPECT_GT(crate.transform().position().x, 0.5f);
    EXPECT_GT(crate.transform().position().x, pusher.transform().position().x);
  }
}

TEST_F(PhysicsTest, SwitchingKinematicKeepsTheBodyAndStopsItFalling) {
  GameObject& go = Make("Body", {0, 10, 0});
  go.AddComponent<SphereCollider>();
  Rigidbody& rb = AddBody(go, false);
  Steps(10);
  rb.SetKinematic(true);
  // Clears the speed gathered in the first ten steps, so that the fall after the switch back
  // starts from rest.
  rb.SetVelocity({0, 0, 0});
  const float y = go.transform().position().y;
  Steps(10);
  EXPECT_FLOAT_EQ(go.transform().position().y, y);
  rb.SetKinematic(false);
  Steps(10);
  // The body must start to fall again without a call to WakeUp.
  EXPECT_LT(go.transform().position().y, y);
}

// A body teleported and made kinematic before the next step stays where it was sent, on its
// collider, its transform and its own pose, whichever of the two calls comes first.
TEST_F(PhysicsTest, TeleportAndKinematicInOneStepKeepTheTeleport) {
  const glm::vec3 target(5, 1, 2);
  const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  for (const bool kinematicFirst : {false, true}) {
    SCOPED_TRACE(kinematicFirst ? "kinematic, then teleport" : "teleport, then kinematic");
    GameObject& go = Make("Body", {0, 0, 0});
    AddBox(go, {2, 1, 1});
    Rigidbody& rb = AddBody(go, false, false);
    Step();
    if (kinematicFirst) rb.SetKinematic(true);
    rb.SetPosition(target);
    rb.SetRotation(turn);
    if (!kinematicFirst) rb.SetKinematic(true);
    EXPECT_NEAR(glm::distance(rb.position(), target), 0.0f, 1e-5f);
    // Several steps are run because an old pose kept on one side could come back later than the
    // first step.
    for (int step = 0; step < 3; ++step) {
      Step();
      EXPECT_NEAR(glm::distance(go.transform().position(), target), 0.0f, 1e-5f) << step;
      EXPECT_NEAR(glm::distance(rb.position(), target), 0.0f, 1e-5f) << step;
      // A quaternion and its negative are the same rotation, so only the size of the dot product
      // counts.
      EXPECT_NEAR(std::abs(glm::dot(go.transform().rotation(), turn)), 1.0f, 1e-5f) << step;
      EXPECT_NEAR(std::abs(glm::dot(rb.rotation(), turn)), 1.0f, 1e-5f) << step;
    }
    // The box, turned a quarter about y, is 2 m deep along z at the target.
    RaycastHit hit;
    // The ray starts at z = -3. The turned box has its face at z = 1; an unturned one would have
    // it at 1.5, so the hit shows that the collider took the rotation too.
    ASSERT_TRUE(world.Raycast(target + glm::vec3(0, 0, -5), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.point.z, target.z - 1.0f, 1e-3f);
    // Both rounds use the same target, so the first box has to be out of the world before the next
    // round casts its ray.
    engine.Destroy(go);
    Step();
  }
}

// Settings apply to the calls that follow them, before any step.
TEST_F(PhysicsTest, ChangedSettingsHoldForTheNextCall) {
  GameObject& go = Make("Body", {0, 0, 0});
  go.AddComponent<SphereCollider>();
  Rigidbody& rb = AddBody(go, true, false);
  Step();
  rb.SetKinematic(false);
  rb.SetMass(4.0f);
  rb.AddForce({8, 0, 0}, ForceMode::Impulse);
  // An impulse of 8 on the new mass of 4 gives 2. The old mass or a body still kinematic would
  // give something else.
  EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-5f);
  rb.SetKinematic(true);
  rb.SetPosition({0, 3, 0});
  EXPECT_NEAR(go.transform().position().y, 3.0f, 1e-5f);  // a kinematic teleport moves it at once
  rb.AddForce({8, 0, 0}, ForceMode::Impulse);             // ignored while kinematic
  rb.SetKinematic(false);
  // Clears the 2 m/s from the first impulse. With a mass of 1 the last impulse alone must give 3
  // along z; an ignored impulse that was merely held back would show up in x.
  rb.SetVelocity({0, 0, 0});
  rb.SetMass(1.0f);
  rb.AddForce({0, 0, 3}, ForceMode::Impulse);
  EXPECT_NEAR(glm::distance(rb.velocity(), glm::vec3(0, 0, 3)), 0.0f, 1e-5f);
}

// Setters only mark the body changed: however many there are, it is rebuilt once.
TEST_F(PhysicsTest, ChangedSettingsRebuildTheBodyOnceBeforeTheStep) {
  GameObject& go = Make("Body", {0, 10, 0});
  go.AddComponent<SphereCollider>();
  Rigidbody& rb = AddBody(go, false);
  Step();
  // Taken after a step, so that the first build of the body is not counted among the changes
  // below.
  const std::int64_t built = world.bodyBuildCount();
  rb.SetMass(3.0f);
  rb.SetDrag(0.5f);
  rb.SetAngularDrag(1.0f);
  rb.SetFreezeRotation(true);
  rb.SetUseGravity(false);
  rb.SetUseGravity(true);
  rb.SetUseGravity(false);
  EXPECT_EQ(world.bodyBuildCount(), built);
  Step();
  EXPECT_EQ(world.bodyBuildCount(), built + 1);
  // Setting the value it already has must not mark the body as changed, so the count stays the
  // same through three more steps.
  rb.SetMass(3.0f);  // unchanged
  Steps(3);
  EXPECT_EQ(world.bodyBuildCount(), built + 1);
  EXPECT_EQ(rb.settings(), (RigidbodySettings{3.0f, 0.5f, 1.0f, false, false, true}));
  // Without gravity it keeps its speed but for the drag.
  const glm::vec3 v = rb.velocity();
  Step();
  // One step with a drag of 0.5 divides the speed by 1 + 0.5 * 0.02 = 1.01.
  EXPECT_NEAR(rb.velocity().y, v.y / (1.0f + 0.5f * 0.02f), 2e-3f);
}

TEST_F(PhysicsTest, SleepingBodyStaysUntilWokenUp) {
  GameObject& go = Make("Body", {0, 10, 0});
  go.AddComponent<SphereCollider>();
  Rigidbody& rb = AddBody(go, false);
  Step();
  // Put to sleep in mid-air, the body must hang there in spite of gravity, which shows that a
  // sleeping body is not moved.
  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  const float y = go.transform().position().y;
  Steps(5);
  EXPECT_FLOAT_EQ(go.transform().position().y, y);
  rb.WakeUp();
  Steps(5);
  EXPECT_FALSE(rb.IsSleeping());
  EXPECT_LT(go.transform().position().y, y);
}

TEST_F(PhysicsTest, ColliderJoinsAndLeavesItsBody) {
  GameObject& root = Make("Root", {0, 0, 0});
  GameObject& child = Make("Child", {1, 0, 0});
  child.transform().SetParent(&root.transform());
  auto& box = AddBox(child, {1, 1, 1});
  // The counts and the attached body are read without a step, so joining and leaving must take
  // effect within the calls themselves. The body goes on the parent and takes over the collider
  // its child already has.
  EXPECT_EQ(box.attachedRigidbody(), nullptr);
  Rigidbody& rb = AddBody(root, true);
  EXPECT_EQ(box.attachedRigidbody(), &rb);
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(world.colliderCount(), 1u);
  // A compound child follows the body's pose.
  root.transform().SetPosition({0, 5, 0});
  Step();
  RaycastHit hit;
  // The child sits 1 m along x from the root, now at y = 5, so its top is at 5.5.
  ASSERT_TRUE(world.Raycast({1, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
  // Disabling the body drops only the body: the collider stays in the world by itself until its
  // object becomes inactive through the root.
  rb.SetEnabled(false);
  EXPECT_EQ(world.bodyCount(), 0u);
  EXPECT_EQ(world.colliderCount(), 1u);
  root.SetActive(false);
  EXPECT_EQ(world.colliderCount(), 0u);
}

TEST_F(PhysicsTest, ScalingAnObjectScalesItsShape) {
  GameObject& go = Make("Box", {0, 0, 0});
  AddBox(go, {1, 1, 1});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  // A height of 4 centred on the origin puts the top at y = 2. The new scale is given a step to
  // reach the shape.
  go.transform().SetLocalScale({1, 4, 1});
  Step();
  ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}

}  // namespace
}  // namespace platform::testing
