/*
 * Checks the easing curves as plain functions, then runs tweens inside a live engine. The fixture
 * builds an engine, a scene, the tween module and one object; a test starts a tween, steps whole
 * frames and reads back the transform or the captured variable. Handles report whether a tween
 * still runs, and they are followed through finishing, stopping, slot reuse and the loss of the
 * target. Expected values come from frame counts, so they hold for steps of 1/60 s.
 */
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tweens.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

struct EaseCase {
  const char* name;
  float t;
  float expected;
};

TEST(EaseTest, ValuesByName) {
  // OutQuad at 0.25 is 1 - 0.75² = 0.4375. InOutQuad is 2t² in its first half, so 0.25 gives
  // 0.125, and 1 - 2(1 - t)² in its second, so 0.75 gives 0.875.
  const EaseCase cases[] = {
      {"Linear", 0.25f, 0.25f},   {"OutQuad", 0.5f, 0.75f},     {"OutQuad", 0.25f, 0.4375f},
      {"InQuad", 0.5f, 0.25f},    {"InOutQuad", 0.25f, 0.125f}, {"InOutQuad", 0.75f, 0.875f},
      {"OutCubic", 0.5f, 0.875f}, {"InSine", 1.0f, 1.0f},       {"OutSine", 0.5f, 0.70710678f},
      {"InExpo", 0.0f, 0.0f},     {"OutExpo", 1.0f, 1.0f},      {"OutBounce", 1.0f, 1.0f},
      {"OutQuad", -1.0f, 0.0f},   {"OutQuad", 2.0f, 1.0f},  // t clamps to 0..1
  };
  for (const EaseCase& c : cases)
    EXPECT_NEAR(EvaluateEase(c.name, c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
}

TEST(EaseTest, EveryCurveRunsFromZeroToOneAndBackOvershoots) {
  // The walk needs the enumerators to run from 0 without gaps and InOutBounce to stay last; a
  // curve added after it would not be visited.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_NEAR(EvaluateEase(ease, 0.0f), 0.0f, 1e-5f) << EaseName(ease);
    EXPECT_NEAR(EvaluateEase(ease, 1.0f), 1.0f, 1e-5f) << EaseName(ease);
    Ease parsed;
    // ASSERT, because `parsed` has no initial value and must not be read after a failed parse.
    ASSERT_TRUE(TryParseEase(EaseName(ease), parsed));
    EXPECT_EQ(parsed, ease);
  }
  // The Back curves leave 0..1 between their ends, so code using an eased value can't assume that
  // range.
  EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.0f);
  EXPECT_LT(EvaluateEase(Ease::InBack, 0.3f), 0.0f);
  EXPECT_THROW(EvaluateEase("Wobbly", 0.5f), std::invalid_argument);
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

class TweensTest : public ::testing::Test {
 protected:
  // Members initialise in this order and the references below are made from the engine, so it has
  // to be declared first, and the scene before the object placed in it.
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  Tweens& tweens = engine.AddModule<Tweens>();
  GameObject& go = engine.CreateGameObject("Mover", &scene);
  static constexpr float kFrame = 1.0f / 60.0f;
};

TEST_F(TweensTest, MoveLocalEndsExactlyOnTargetAfterItsDuration) {
  go.transform().SetLocalPosition({1, 0, 0});
  TweenHandle h = tweens.MoveLocal(go.transform(), {1, 3, 0}, 0.5f);
  EXPECT_TRUE(h.IsActive());
  engine.RunFrames(15);  // 0.25 s: OutQuad is at 0.75 of the way
  EXPECT_NEAR(go.transform().localPosition().y,
              3.0f * EvaluateEase(Ease::OutQuad, 15 * kFrame / 0.5f), 1e-4f);
  engine.RunFrames(15);
  // Exact comparison: the last step has to write the target itself, not an interpolated value
  // close to it.
  EXPECT_EQ(go.transform().localPosition(), glm::vec3(1, 3, 0));
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweensTest, StopLeavesTheValueWhereItIs) {
  TweenHandle h = tweens.MoveLocal(go.transform(), {0, 0, 10}, 1.0f, Ease::Linear);
  engine.RunFrames(30);
  tweens.Stop(h);
  EXPECT_FALSE(h.IsActive());
  const float z = go.transform().localPosition().z;
  EXPECT_NEAR(z, 5.0f, 1e-3f);
  // Sixty more frames would have carried a running tween to 10, so an unchanged z shows that it
  // really stopped.
  engine.RunFrames(60);
  EXPECT_FLOAT_EQ(go.transform().localPosition().z, z);
  tweens.Stop(h);  // stopping again is harmless
}

TEST_F(TweensTest, AStaleHandleDoesNotStopTheTweenThatReusedItsSlot) {
  TweenHandle first = tweens.MoveLocal(go.transform(), {0, 1, 0}, 0.1f);
  // Ten frames are about 0.167 s, longer than the 0.1 s tween, so its slot is free before the
  // second one starts.
  engine.RunFrames(10);
  EXPECT_FALSE(first.IsActive());
  TweenHandle copy = first;
  TweenHandle second = tweens.MoveLocal(go.transform(), {0, 2, 0}, 1.0f);
  tweens.Stop(copy);
  EXPECT_TRUE(second.IsActive());
}

TEST_F(TweensTest, RotateLocalTurnsToTheTarget) {
  const glm::quat target = math::Euler({0, 90, 0});
  tweens.RotateLocal(go.transform(), target, 0.2f);
  engine.RunFrames(6);
  // q and -q are the same rotation, hence the absolute value; 1 means the two rotations agree.
  const float halfway = std::abs(glm::dot(go.transform().localRotation(), target));
  EXPECT_LT(halfway, 0.9999f);
  engine.RunFrames(12);
  EXPECT_NEAR(std::abs(glm::dot(go.transform().localRotation(), target)), 1.0f, 1e-6f);
}

TEST_F(TweensTest, ValueTweensFollowTheScaledFrameStep) {
  float value = 0.0f;
  glm::vec3 vector(0.0f);
  tweens.To(
      0.0f, 1.0f, 1.0f, [&value](float v) { value = v; }, Ease::Linear);
  tweens.To(
      glm::vec3(0), glm::vec3(2, 4, 6), 1.0f, [&vector](const glm::vec3& v) { vector = v; },
      Ease::Linear);
  Time::SetTimeScale(0.5f);
  // Thirty frames at half speed are 0.25 s of scaled time: value reaches 0.25 and z reaches 6 ·
  // 0.25 = 1.5.
  engine.RunFrames(30);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  EXPECT_NEAR(vector.z, 1.5f, 1e-3f);
  Time::SetTimeScale(0.0f);
  engine.RunFrames(30);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  // The scale is set through a static call rather than on this engine, so it is put back for the
  // tests that follow.
  Time::SetTimeScale(1.0f);
}

TEST_F(TweensTest, ATweenWhoseTargetIsDestroyedStopsByItself) {
  TweenHandle move = tweens.MoveLocal(go.transform(), {5, 0, 0}, 1.0f);
  float value = 0.0f;
  // A value tween has no transform to tell whose it is; the last argument ties it to the object.
  TweenHandle owned = tweens.To(
      0.0f, 1.0f, 1.0f, [&value](float v) { value = v; }, kDefaultEase, &go);
  engine.RunFrames(2);
  engine.Destroy(go);
  const float before = value;
  engine.RunFrames(2);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(owned.IsActive());
  EXPECT_FLOAT_EQ(value, before);
}

TEST_F(TweensTest, StartingTweensInSteadyPlayAllocatesNothing) {
  TweenHandle handles[64];
  for (auto& h : handles)
    h = tweens.MoveLocal(go.transform(), {1, 1, 1}, 0.05f);
  // Five frames outlast the 0.05 s tweens, so storage for 64 at once has been used and released
  // before counting starts.
  engine.RunFrames(5);
  float sink = 0.0f;
  const auto before = vantor::testing::AllocationCount();
  for (int round = 0; round < 10; ++round) {
    for (auto& h : handles) {
      tweens.Stop(h);
      h = tweens.MoveLocal(go.transform(), {0, 2, 0}, 0.05f);
    }
    // At 0.02 s this outlives one frame, so two of them can overlap on top of the 64 moves.
    tweens.To(0.0f, 1.0f, 0.02f, [&sink](float v) { sink = v; });
    engine.RunFrame();
  }
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
}

TEST_F(TweensTest, ZeroDurationJumpsToTheEndOnTheNextFrame) {
  TweenHandle h = tweens.MoveLocal(go.transform(), {0, 0, 3}, 0.0f);
  engine.RunFrame();
  EXPECT_EQ(go.transform().localPosition(), glm::vec3(0, 0, 3));
  EXPECT_FALSE(h.IsActive());
}

}  // namespace
}  // namespace platform
