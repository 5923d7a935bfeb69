#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/animation/DampedTransform.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/tween/Tweens.h"

namespace platform {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  // Declared first because the members below are initialized from it, in declaration order.
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  Tweens& tweens = engine.AddModule<Tweens>();
  Animation& animation = engine.AddModule<Animation>();

  // Idle -> Run on "Run", Run -> Surf on "Surf", any -> Death on "Death".
  Animator& MakeAnimator() {
    GameObject& go = engine.CreateGameObject("Character", &scene);
    auto& a = go.AddComponent<Animator>();
    // An empty source name means the transition can start from any state. No default state is
    // given, so the animator starts in Idle, the first one listed; the last transition leads back
    // there from Death.
    a.SetStateMachine({{"Idle"}, {"Running"}, {"Surfing"}, {"Death"}},
                      {{"Idle", "Running", "Run"},
                       {"Running", "Surfing", "Surf"},
                       {"", "Death", "Death"},
                       {"Death", "Idle", "Idle"}});
    return a;
  }
};

TEST_F(AnimationTest, TriggerIsPendingUntilATransitionConsumesIt) {
  Animator& a = MakeAnimator();
  EXPECT_EQ(a.currentState(), "Idle");
  a.SetTrigger("Run");
  EXPECT_TRUE(a.IsTriggerPending("Run"));
  EXPECT_EQ(a.currentState(), "Idle");  // nothing moves before the frame's evaluation
  engine.RunFrame();
  EXPECT_EQ(a.currentState(), "Running");
  EXPECT_FALSE(a.IsTriggerPending("Run"));
}

TEST_F(AnimationTest, ATriggerWithoutAMatchingTransitionStaysPendingUntilReset) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Surf");  // Idle has no Surf transition
  engine.RunFrames(3);
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_TRUE(a.IsTriggerPending("Surf"));
  a.SetTrigger("Run");
  engine.RunFrame();
  EXPECT_EQ(a.currentState(), "Running");
  // The stale Surf fires as soon as Running can take it...
  engine.RunFrame();
  EXPECT_EQ(a.currentState(), "Surfing");
}

TEST_F(AnimationTest, ResetClearsAPendingTrigger) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Surf");
  a.ResetTrigger(Animator::StringToHash("Surf"));
  EXPECT_FALSE(a.IsTriggerPending("Surf"));
  a.SetTrigger("Run");
  engine.RunFrames(3);
  EXPECT_EQ(a.currentState(), "Running");  // ...but not after a reset
}

TEST_F(AnimationTest, AnyStateTransitionsWinAndReenterTheirState) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Run");
  a.SetTrigger("Death");
  engine.RunFrame();
  EXPECT_EQ(a.currentState(), "Death");
  // Death wins although Run was set first and also matches from Idle, so the order of the
  // SetTrigger calls does not decide.
  EXPECT_TRUE(a.IsTriggerPending("Run"));  // one transition per evaluation
  // Entering Death from Death leaves the state's name unchanged, so the counter and the state time
  // are what reveal the second entry.
  const auto changes = a.stateChanges();
  a.ResetTrigger("Run");
  a.SetTrigger("Death");
  engine.RunFrame();
  EXPECT_EQ(a.currentState(), "Death");
  EXPECT_EQ(a.stateChanges(), changes + 1);
  // The state's clock restarts on re-entry, so at most one frame of 1/60 s, about 0.0167 s, can
  // have passed.
  EXPECT_LT(a.currentStateTime(), 0.02f);
}

TEST_F(AnimationTest, UnknownTriggersAreReportedOnceAndIgnored) {
  Animator& a = MakeAnimator();
  log::Capture capture;
  a.SetTrigger("Jump");
  a.SetTrigger("Jump");
  EXPECT_FALSE(a.IsTriggerPending("Jump"));
  int warnings = 0;
  for (const auto& e : capture.Entries())
    warnings += e.level == log::Level::Warning ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

// The player's failure: it dies, is deactivated, is cleaned up (the idle trigger fires while it
// is inactive) and is reactivated for the next level.
TEST_F(AnimationTest, DeactivationReturnsToTheDefaultStateSoReactivationShowsNoOldState) {
  Animator& a = MakeAnimator();
  a.SetTrigger("Run");
  engine.RunFrame();
  a.SetTrigger("Death");
  engine.RunFrame();
  ASSERT_EQ(a.currentState(), "Death");

  a.gameObject().SetActive(false);
  // Read before a frame runs: the return to Idle happens within SetActive itself.
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_EQ(a.currentStateTime(), 0.0f);
  a.SetTrigger("Idle");
  engine.RunFrame();
  a.gameObject().SetActive(true);
  for (int frame = 0; frame < 3; ++frame) {
    // Read ahead of the frame, so the first pass catches the state that would be visible at the
    // moment of reactivation.
    EXPECT_EQ(a.currentState(), "Idle") << "frame " << frame << " after reactivation";
    engine.RunFrame();
  }
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationTest, DisablingDropsPendingTriggers) {
  struct Case {
    const char* what;
    void (*turnOff)(Animator&);
    void (*turnOn)(Animator&);
  };
  const Case cases[] = {
      {"object deactivated", [](Animator& a) { a.gameObject().SetActive(false); },
       [](Animator& a) { a.gameObject().SetActive(true); }},
      {"component disabled", [](Animator& a) { a.SetEnabled(false); },
       [](Animator& a) { a.SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    // A fresh animator for each case, so nothing carries over from the previous way of turning it
    // off.
    Animator& a = MakeAnimator();
    a.SetTrigger("Run");
    // Both triggers match from Idle, so if either survived, the two frames after turning the
    // animator back on would take it out of Idle.
    a.SetTrigger("Death");
    // The return to the default state must not count as a change when the animator is already
    // there.
    const auto changes = a.stateChanges();
    c.turnOff(a);
    EXPECT_FALSE(a.IsTriggerPending("Run")) << c.what;
    EXPECT_FALSE(a.IsTriggerPending("Death")) << c.what;
    EXPECT_EQ(a.stateChanges(), changes) << c.what << ": it was in its default state already";
    c.turnOn(a);
    engine.RunFrames(2);
    EXPECT_EQ(a.currentState(), "Idle") << c.what;
  }
}

TEST_F(AnimationTest, StateMachineComesFromContentFields) {
  // Find looks in the global registry, so the types have to be registered first.
  RegisterAnimationTypes();
  const auto* info = content::TypeRegistry::Global().Find("platform.Animator");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->FindField("states"), nullptr);
  EXPECT_NE(info->FindField("transitions"), nullptr);
  EXPECT_NE(info->FindField("defaultState"), nullptr);
  const auto* damped = content::TypeRegistry::Global().Find("platform.DampedTransform");
  ASSERT_NE(damped, nullptr);
  EXPECT_NE(damped->FindField("dampPosition"), nullptr);
}

// Adds a parent and a child sitting one unit above it. The rigid pose is therefore the parent's
// position plus (0, 1, 0), for example (3, 1, 0) once the parent is at (3, 0, 0).
class DampedTest : public AnimationTest {
 protected:
  GameObject& parent = engine.CreateGameObject("Slot 0", &scene);
  GameObject& child = engine.CreateGameObject("Slot 1", &scene);
  void SetUp() override {
    child.transform().SetParent(&parent.transform());
    child.transform().SetLocalPosition({0, 1, 0});
  }
};

TEST_F(DampedTest, ZeroDampIsRigid) {
  auto& d = child.AddComponent<DampedTransform>();
  d.SetDampPosition(0.0f);
  parent.transform().SetPosition({3, 0, 0});
  engine.RunFrame();
  EXPECT_EQ(child.transform().position(), glm::vec3(3, 1, 0));
}

TEST_F(DampedTest, DampedChildLagsThenConvergesToTheRigidPose) {
  auto& d = child.AddComponent<DampedTransform>();
  d.SetDampPosition(0.5f);
  engine.RunFrame();
  parent.transform().SetPosition({3, 0, 0});
  engine.RunFrame();
  const float closed = 1.0f - std::pow(0.5f, DampedTransform::kRate / 60.0f);
  EXPECT_NEAR(child.transform().position().x, 3.0f * closed, 1e-3f);
  EXPECT_NEAR(child.transform().position().y, 1.0f, 1e-5f);
  engine.RunFrames(60);
  EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(3, 1, 0)), 0.0f, 1e-4f);
  // Without idling, an empty constraint lags as ever.
  d.SetIdleWhenEmpty(false);
  EXPECT_TRUE(d.NeedsEvaluation());
}

TEST_F(DampedTest, HigherDampLagsFurther) {
  GameObject& other = engine.CreateGameObject("Slot 1b", &scene);
  other.transform().SetParent(&parent.transform());
  other.transform().SetLocalPosition({0, 1, 0});
  child.AddComponent<DampedTransform>().SetDampPosition(0.2f);
  other.AddComponent<DampedTransform>().SetDampPosition(0.8f);
  engine.RunFrame();
  parent.transform().SetPosition({0, 0, 2});
  engine.RunFrames(3);
  // The parent is at z = 2, so the larger z is the child closer to its goal. The second check
  // rules out a strongly damped child that does not move at all.
  EXPECT_GT(child.transform().position().z, other.transform().position().z);
  EXPECT_GT(other.transform().position().z, 0.0f);
}

TEST_F(DampedTest, ALagThatWentNaNFollowsAgainOnceTheSourceIsFinite) {
  auto& d = child.AddComponent<DampedTransform>();
  d.SetDampPosition(0.5f);
  d.SetDampRotation(0.5f);
  engine.RunFrame();
  const float nan = std::nanf("");
  parent.transform().SetPositionAndRotation({nan, 0, 0}, glm::quat(nan, 0, 0, 0));
  engine.RunFrame();
  ASSERT_TRUE(std::isnan(child.transform().position().x)) << "the NaN reached the lag";
  parent.transform().SetPositionAndRotation({3, 0, 0}, glm::quat(1, 0, 0, 0));
  engine.RunFrame();
  EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(3, 1, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(child.transform().rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-5f);
  parent.transform().SetPosition({5, 0, 0});
  engine.RunFrames(60);
  EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(5, 1, 0)), 0.0f, 1e-4f);
}

TEST_F(DampedTest, ConstraintsSeeTheFramesTweenedPose) {
  child.AddComponent<DampedTransform>().SetDampPosition(0.0f);
  engine.RunFrame();
  // With zero damp a lag could come only from the order of work: constraints evaluated before
  // tweens would leave the child at z = 0 for this frame.
  tweens.MoveLocal(parent.transform(), {0, 0, 1}, 0.0f);
  engine.RunFrame();  // the tween ends this frame, and the constraint follows in the same one
  EXPECT_NEAR(child.transform().position().z, 1.0f, 1e-5f);
}

// Two lagging constraints, the second's object under the first's: within a frame the parent's lag
// comes first, so the child closes on where its parent ends up, whatever order they were added
// in and also when the child was moved under the parent after both started.
TEST_F(AnimationTest, AChildConstraintFollowsItsParentsLagOfTheSameFrame) {
  const float k = 1.0f - std::pow(0.5f, DampedTransform::kRate / 60.0f);
  for (const bool reparentLater : {false, true}) {
    SCOPED_TRACE(reparentLater ? "moved under its parent after both started" : "built so");
    GameObject& root = engine.CreateGameObject("Root", &scene);
    GameObject& upper = engine.CreateGameObject("Upper", &scene);
    GameObject& lower = engine.CreateGameObject("Lower", &scene);
    upper.transform().SetParent(&root.transform());
    lower.transform().SetParent(reparentLater ? &root.transform() : &upper.transform());
    // The child's constraint is listed first.
    lower.AddComponent<DampedTransform>().SetDampPosition(0.5f);
    upper.AddComponent<DampedTransform>().SetDampPosition(0.5f);
    engine.RunFrame();
    if (reparentLater) {
      lower.transform().SetParent(&upper.transform());
      engine.RunFrame();
    }
    root.transform().SetPosition({3, 0, 0});
    engine.RunFrame();
    EXPECT_NEAR(upper.transform().position().x, 3.0f * k, 1e-4f);
    // Child first would leave it at 6k - 3, dragged back by the parent's lag.
    EXPECT_NEAR(lower.transform().position().x, 3.0f * k * k, 1e-4f);
    engine.Destroy(root);
    engine.RunFrame();
  }
}

// The constraint's rotation steps use the engine's Slerp, a normalised lerp once the two
// rotations are within its threshold: there it stays within float noise of a true slerp.
TEST(DampedSlerpTest, NormalisedLerpMatchesATrueSlerpWithinFloatNoise) {
  struct Case {
    float degrees;  // turn between the two rotations
    glm::vec3 axis;
    double noise;  // how much further from the exact rotation than a float slerp it may be
  };
  // A float quaternion holds its components to about 6e-8. A slot turns far less than half a
  // degree a frame; the lerp's own error reaches a few float steps only near the threshold's
  // 3.6°, beyond which it is a true slerp.
  const Case cases[] = {{0.001f, {0, 1, 0}, 1e-7}, {0.05f, {1, 0, 0}, 1e-7},
                        {0.5f, {0, 1, 1}, 1e-7},   {2.0f, {1, 1, 0}, 3e-7},
                        {3.6f, {0, 0, 1}, 5e-7},   {10.0f, {1, 2, 3}, 1e-7}};
  const glm::quat a = math::Euler({20.0f, 35.0f, -10.0f});
  for (const Case& c : cases) {
    const glm::quat b = math::AngleAxis(c.degrees, c.axis) * a;
    for (const float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
      // The reference in double precision.
      const glm::dquat da(a), db(b);
      const double theta = std::acos(std::min(1.0, glm::dot(da, db)));
      const glm::dquat exact =
          theta < 1e-12
              ? da
              : (da * std::sin((1 - t) * theta) + db * std::sin(t * theta)) / std::sin(theta);
      const glm::dquat want = glm::normalize(exact);
      const auto off = [&](const glm::quat& q) {
        const glm::dquat d(q);
        return std::min(glm::length(d - want), glm::length(d + want));
      };
      EXPECT_LT(off(math::Slerp(a, b, t)), off(glm::slerp(a, b, t)) + c.noise)
          << c.degrees << " degrees at t " << t;
    }
  }
}

TEST_F(DampedTest, ASettledEmptySlotIsSkippedAndRidesRigidlyUntilSomethingHangsUnderIt) {
  auto& d = child.AddComponent<DampedTransform>();
  engine.RunFrame();
  // Moving at a steady speed, the lag settles, and a skipped slot keeps it.
  d.SetIdleWhenEmpty(true);
  for (int i = 1; i <= 120; ++i) {
    parent.transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
    engine.RunFrame();
  }
  EXPECT_FALSE(d.NeedsEvaluation());
  const glm::vec3 lag = child.transform().localPosition();
  EXPECT_LT(lag.x, -0.01f);
  // Something hangs under the slot: it is evaluated again, from where it rode.
  GameObject& rocket = engine.CreateGameObject("Rocket", &scene);
  rocket.transform().SetParent(&child.transform(), false);
  EXPECT_TRUE(d.NeedsEvaluation());
  // It goes on from where it rode (the resuming frame's own step is taken rigidly), so the
  // lag neither jumps nor grows, and is back at the steady lag within a few frames.
  parent.transform().SetPosition({12.1f, 0, 0});
  engine.RunFrame();
  EXPECT_LE(child.transform().localPosition().x, 0.0f);
  EXPECT_GE(child.transform().localPosition().x, lag.x);
  for (int i = 2; i <= 30; ++i) {
    parent.transform().SetPosition({12.0f + 0.1f * static_cast<float>(i), 0, 0});
    engine.RunFrame();
  }
  EXPECT_NEAR(child.transform().localPosition().x, lag.x, 1e-3f);
  // Stopped, it converges on the rigid pose with the rocket on it.
  engine.RunFrames(120);
  EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(15, 1, 0)), 0.0f, 1e-4f);
  EXPECT_TRUE(d.NeedsEvaluation());
}

TEST_F(DampedTest, AnEmptySlotThatStillLagsIsEvaluatedUntilItSettles) {
  auto& d = child.AddComponent<DampedTransform>();
  engine.RunFrame();
  parent.transform().SetPosition({3, 0, 0});
  engine.RunFrame();
  d.SetIdleWhenEmpty(true);
  engine.RunFrame();
  EXPECT_TRUE(d.NeedsEvaluation());
  engine.RunFrames(120);
  EXPECT_FALSE(d.NeedsEvaluation());
  EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(3, 1, 0)), 0.0f, 1e-4f);
  // Without idling, an empty constraint lags as ever.
  d.SetIdleWhenEmpty(false);
  EXPECT_TRUE(d.NeedsEvaluation());
}

}  // namespace
}  // namespace platform
