#include "platform/render/PoseRig.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/time/Clock.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

// Angle in degrees between two rotations.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(glm::clamp(std::abs(glm::dot(a, b)), 0.0f, 1.0f)));
}

// A character with an animator (Idle, Running, Death by triggers of the same names) and two
// parts: an arm that swings while running and drops while dead, and a board that only shows
// while running. The head has no poses at all.
class PoseRigTest : public ::testing::Test {
 protected:
  PoseRigTest() {
    GameObject& model = engine.CreateGameObject("Model", &scene);
    animator = &model.AddComponent<Animator>();
    animator->SetStateMachine(
        {{"Idle"}, {"Running"}, {"Death"}},
        {{"", "Idle", "Idle"}, {"", "Running", "Run"}, {"", "Death", "Death"}}, "Idle");
    arm = &Part(model, "Arm", {0.3f, 0.5f, 0}, math::Euler({0, 0, 10}), glm::vec3(1.0f));
    board = &Part(model, "Board", {0, -0.5f, 0}, glm::quat(1, 0, 0, 0), {0.5f, 0.1f, 1.2f});
    head = &Part(model, "Head", {0, 0.8f, 0}, glm::quat(1, 0, 0, 0), glm::vec3(0.3f));
    rig = &model.AddComponent<PoseRig>();
    rig->blendTime = 0.2f;
    PartPose idleArm;
    idleArm.state = "Idle";
    idleArm.position = {0, -0.1f, 0};
    PartPose runArm;
    runArm.state = "Running";
    runArm.rotation = {0, 0, 20};
    runArm.swing = {40, 0, 0};
    runArm.bob = {0, 0.05f, 0};
    runArm.frequency = 2.0f;
    runArm.phase = 0.25f;
    PartPose deadArm;
    deadArm.state = "Death";
    deadArm.rotation = {0, 0, 90};
    deadArm.position = {0, -0.4f, 0};
    PartPose idleBoard;
    idleBoard.state = "Idle";
    idleBoard.scale = glm::vec3(0.0f);
    rig->parts = {{Ref<Transform>(arm), {idleArm, runArm, deadArm}},
                  {Ref<Transform>(board), {idleBoard}},
                  {Ref<Transform>(head), {}}};
  }

  Transform& Part(GameObject& parent, const char* name, const glm::vec3& position,
                  const glm::quat& rotation, const glm::vec3& scale) {
    GameObject& go = engine.CreateGameObject(name, &scene);
    go.transform().SetParent(&parent.transform(), false);
    go.transform().SetLocalPositionAndRotation(position, rotation);
    go.transform().SetLocalScale(scale);
    return go.transform();
  }

  // Fires a trigger and lets the animator take it, as the frame's animation step does.
  void Enter(const char* trigger) {
    animator->SetTrigger(trigger);
    animator->Evaluate(0.0f);
  }

  Engine engine{std::make_unique<VirtualClock>()};
  Scene& scene = engine.sceneManager().CreateScene("Test");
  Animation& animation = engine.AddModule<Animation>();
  Animator* animator = nullptr;
  Transform *arm = nullptr, *board = nullptr, *head = nullptr;
  PoseRig* rig = nullptr;
  const glm::vec3 armRest{0.3f, 0.5f, 0};
  const glm::quat armRestRotation = math::Euler({0, 0, 10});
};

TEST_F(PoseRigTest, TheFirstStateShowsAtOnceAndPartsWithoutAPoseStayAtRest) {
  rig->Evaluate(1.0f / 60.0f);
  EXPECT_EQ("Idle", rig->shownState());
  EXPECT_NEAR(0.4f, arm->localPosition().y, 1e-5f) << "the idle offset, with no blend from rest";
  EXPECT_LT(AngleBetween(armRestRotation, arm->localRotation()), 0.01f);
  EXPECT_EQ(glm::vec3(0.0f), board->localScale()) << "hidden while idle";
  EXPECT_EQ(glm::vec3(0, 0.8f, 0), head->localPosition());
  EXPECT_EQ(glm::vec3(0.3f), head->localScale());
}

TEST_F(PoseRigTest, AChangeOfStateBlendsFromWhereThePartsStandToTheNewPose) {
  rig->Evaluate(0.1f);
  Enter("Death");
  rig->Evaluate(0.0f);
  EXPECT_EQ("Death", rig->shownState());
  EXPECT_NEAR(0.4f, arm->localPosition().y, 1e-5f) << "a blend starts where the part was";
  // Eased in and out: half the way at half the blend time, all of it at the end.
  struct Case {
    float dt;       // seconds since the last evaluation
    float y;        // the arm's height then
    float degrees;  // and its turn away from rest
  };
  const Case cases[] = {{0.1f, 0.25f, 45.0f}, {0.1f, 0.1f, 90.0f}, {0.5f, 0.1f, 90.0f}};
  for (const Case& c : cases) {
    rig->Evaluate(c.dt);
    EXPECT_NEAR(c.y, arm->localPosition().y, 1e-4f);
    EXPECT_NEAR(c.degrees, AngleBetween(armRestRotation, arm->localRotation()), 0.05f);
  }
  EXPECT_EQ(glm::vec3(0.5f, 0.1f, 1.2f), board->localScale()) << "no pose for Death: rest";

  // A change in the middle of a blend starts from the blended pose, without a jump.
  Enter("Idle");
  rig->Evaluate(0.05f);
  Enter("Death");
  const float before = arm->localPosition().y;
  rig->Evaluate(0.0f);
  EXPECT_NEAR(before, arm->localPosition().y, 1e-5f);
}

TEST_F(PoseRigTest, RunningSwingsAndBobsOnTheSwingClock) {
  rig->blendTime = 0.0f;
  Enter("Run");
  // The rig's clock: 1/8 s is a quarter cycle at 2 Hz; the phase adds another quarter.
  struct Case {
    float clock;  // seconds since the rig first ran
    float wave;   // sine of the cycle then
  };
  float clock = 0.0f;
  const Case cases[] = {{0.0f, 1.0f}, {0.125f, 0.0f}, {0.25f, -1.0f}, {0.5f, 1.0f}};
  for (const Case& c : cases) {
    rig->Evaluate(c.clock - clock);
    clock = c.clock;
    const glm::quat expected = armRestRotation * math::Euler(glm::vec3(40.0f * c.wave, 0, 20));
    EXPECT_LT(AngleBetween(expected, arm->localRotation()), 0.05f) << "at " << c.clock << " s";
    EXPECT_NEAR(0.5f + 0.05f * std::abs(c.wave), arm->localPosition().y, 1e-4f);
    EXPECT_NEAR(0.3f, arm->localPosition().x, 1e-5f);
  }
  EXPECT_EQ(glm::vec3(0.5f, 0.1f, 1.2f), board->localScale()) << "shown again at rest scale";
}

TEST_F(PoseRigTest, FollowsTheAnimatorThroughTheFrameLoop) {
  engine.RunFrames(2);
  EXPECT_EQ("Idle", rig->shownState());
  animator->SetTrigger("Death");
  engine.RunFrames(20);
  EXPECT_EQ("Death", rig->shownState());
  EXPECT_NEAR(0.1f, arm->localPosition().y, 1e-4f);
  // A disabled animator returns to its default state, and so does the pose.
  animator->SetEnabled(false);
  engine.RunFrames(20);
  EXPECT_EQ("Idle", rig->shownState());
  EXPECT_NEAR(0.4f, arm->localPosition().y, 1e-4f);
}

TEST_F(PoseRigTest, ARigWithoutAnimatorOrWithAMissingPartHoldsStill) {
  GameObject& loose = engine.CreateGameObject("Loose", &scene);
  auto& lonely = loose.AddComponent<PoseRig>();
  lonely.parts = {{Ref<Transform>(), {}}, {Ref<Transform>(head), {}}};
  lonely.Evaluate(0.1f);
  EXPECT_EQ("", lonely.shownState());
  EXPECT_EQ(glm::vec3(0, 0.8f, 0), head->localPosition());
  engine.DestroyImmediate(arm->gameObject());
  rig->Evaluate(0.1f);
  Enter("Run");
  rig->Evaluate(0.1f);
  EXPECT_EQ("Running", rig->shownState());
}

TEST_F(PoseRigTest, PosingAllocatesNothingOnceWarm) {
  Enter("Run");
  rig->Evaluate(0.01f);
  Enter("Death");
  rig->Evaluate(0.01f);
  const std::size_t before = vantor::testing::AllocationCount();
  for (const char* trigger : {"Idle", "Run", "Death", "Run", "Idle"}) {
    Enter(trigger);
    for (int i = 0; i < 5; ++i)
      rig->Evaluate(0.02f);
  }
  EXPECT_EQ(before, vantor::testing::AllocationCount());
  EXPECT_EQ("Idle", rig->shownState());
}

}  // namespace
}  // namespace platform
