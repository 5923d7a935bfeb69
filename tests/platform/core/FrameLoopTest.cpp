/*
 * Checks how Engine::RunFrame turns clock time into frame steps, fixed steps, module calls and
 * delayed routines. Components and modules count their calls while a virtual clock moves on by
 * 1/60 s a frame, which makes the expected numbers exact. The last part throws from a fixed step
 * and from a routine, and checks that the frames after it run as usual.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform {
namespace {

struct StepCounter : Component {
  int fixed = 0, updates = 0;
  // Time::DeltaTime() as read inside FixedUpdate, where it is the fixed step of 0.02 s and not the
  // frame step.
  float lastFixedDelta = 0;
  void FixedUpdate() override {
    ++fixed;
    lastFixedDelta = Time::DeltaTime();
  }
  void Update() override { ++updates; }
};

TEST(FrameLoop, VirtualClockStepsAndFixedSteps) {
  Engine engine;
  auto& c = engine.CreateGameObject("A").AddComponent<StepCounter>();
  engine.RunFrames(60);
  EXPECT_EQ(Time::FrameCount(), 60);
  EXPECT_NEAR(Time::GameTime(), 1.0, 1e-9);
  EXPECT_NEAR(Time::RealtimeSinceStartup(), 1.0, 1e-9);
  EXPECT_NEAR(Time::DeltaTime(), 1.0 / 60.0, 1e-7);
  // One second of game time holds 50 fixed steps of 0.02 s; the first falls in frame 2, after
  // the component started in frame 1.
  EXPECT_EQ(c.fixed, 50);
  EXPECT_FLOAT_EQ(c.lastFixedDelta, 0.02f);
  EXPECT_EQ(c.updates, 60);
}

// With rendering off, frames run every phase but the render step: modules still see each
// fixed step, so a renderer switched back on draws bodies between the right poses.
TEST(FrameLoop, FramesWithRenderingOffSkipOnlyTheRenderStep) {
  struct Counting : EngineModule {
    int fixedSteps = 0, lateUpdates = 0, renders = 0;
    void FixedStep(float) override { ++fixedSteps; }
    void AfterLateUpdate(float) override { ++lateUpdates; }
    void Render() override { ++renders; }
  };
  Engine engine;
  auto& m = engine.AddModule<Counting>();
  auto& c = engine.CreateGameObject("A").AddComponent<StepCounter>();
  engine.SetRendering(false);
  engine.RunFrames(30);
  EXPECT_FALSE(engine.rendering());
  EXPECT_EQ(m.renders, 0);
  EXPECT_EQ(m.lateUpdates, 30);
  // 30 frames of 1/60 s are half a second, which holds 25 steps of 0.02 s.
  EXPECT_EQ(m.fixedSteps, 25);
  EXPECT_EQ(c.updates, 30);
  engine.SetRendering(true);
  engine.RunFrames(2);
  // Just the two frames after rendering was switched back on; the 30 skipped ones are not made up
  // for.
  EXPECT_EQ(m.renders, 2);
}

// A scale of 0 stops game time and with it the fixed steps, while real time goes on: 1 + 120
// frames give 121/60 s.
TEST(FrameLoop, TimeScaleScalesFrameAndFixedStepsButNotRealTime) {
  Engine engine;
  auto& c = engine.CreateGameObject("A").AddComponent<StepCounter>();
  engine.RunFrame();
  const int before = c.fixed;
  Time::SetTimeScale(0.0f);
  engine.RunFrames(120);
  EXPECT_EQ(c.fixed, before);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
  EXPECT_NEAR(Time::RealtimeSinceStartup(), 121.0 / 60.0, 1e-9);
  // Taken up by the next frame, whose step is 0.5/60 s.
  Time::SetTimeScale(0.5f);
  engine.RunFrame();
  EXPECT_NEAR(Time::DeltaTime(), 0.5 / 60.0, 1e-7);
}

// The clock jumps two seconds in a frame. The frame step is cut to 1/3 s, but RealtimeSinceStartup
// takes the full 2.0.
TEST(FrameLoop, RealStepIsCappedAtAThirdOfASecond) {
  struct Jumpy : Clock {
    double t = 0;
    double BeginFrame() override { return t += 2.0; }
    double Now() const override { return t; }
    bool IsVirtual() const override { return true; }
  };
  Engine engine(std::make_unique<Jumpy>());
  engine.RunFrame();
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 3.0f);
  EXPECT_NEAR(Time::RealtimeSinceStartup(), 2.0, 1e-9);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(FrameLoop, RoutinesRunAfterFramesOrSecondsAndStopWithTheirOwner) {
  Engine engine;
  GameObject& go = engine.CreateGameObject("Owner");
  auto& owner = go.AddComponent<StepCounter>();
  std::vector<std::string> ran;
  engine.RunFrame();  // frame 1
  // Counted from the current frame: asked for in frame 1, it runs in frame 3.
  engine.CallAfterFrames(owner, 2,
                         [&] { ran.push_back("frames@" + std::to_string(Time::FrameCount())); });
  engine.CallAfterSeconds(owner, 0.5,
                          [&] { ran.push_back("seconds@" + std::to_string(Time::FrameCount())); });
  // At half speed a frame adds 1/120 s of game time, so 0.5 s takes 60 frames and ends in frame
  // 61. The routine below passes true to count real time and is due after 30 frames, in frame 31.
  Time::SetTimeScale(0.5f);
  engine.CallAfterSeconds(
      owner, 0.5, [&] { ran.push_back("real@" + std::to_string(Time::FrameCount())); }, true);
  engine.RunFrames(70);
  // 0.5 s of game time at half speed takes 60 frames; real time 30.
  EXPECT_EQ(ran, (std::vector<std::string>{"frames@3", "real@31", "seconds@61"}));

  ran.clear();
  engine.CallAfterFrames(owner, 1, [&] { ran.push_back("never"); });
  // Switching the owner off drops its routine for good: it does not run after the owner is
  // switched on again, and the count of 0 shows that it is not left waiting.
  go.SetActive(false);
  engine.RunFrames(3);
  go.SetActive(true);
  engine.RunFrames(3);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(engine.routineCount(), 0u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Throws from its physics step when asked to; records what each call of the frame saw.
struct FailingStep : Component {
  bool fail = false;
  int fixed = 0;
  std::vector<bool> updateSawFixedStep;
  std::vector<float> updateDelta;
  void FixedUpdate() override {
    ++fixed;
    if (fail) {
      // Cleared before the throw, so the step fails once and the later steps run through.
      fail = false;
      throw std::runtime_error("physics step failed");
    }
  }
  void Update() override {
    updateSawFixedStep.push_back(Time::Current().inFixedStep);
    updateDelta.push_back(Time::DeltaTime());
  }
};

TEST(FrameLoop, APhysicsStepThatThrowsLeavesTheFixedStepAndTheNextFrameRunsNormally) {
  Engine engine;
  auto& c = engine.CreateGameObject("A").AddComponent<FailingStep>();
  engine.RunFrames(2);
  const int fixedBefore = c.fixed;
  // Two frames make 0.033 s, enough for one step of 0.02 s, so the component has started and takes
  // part in the physics.
  ASSERT_GT(fixedBefore, 0);
  c.fail = true;
  // Frame 3 of 1/60 s holds one 0.02 s step.
  EXPECT_THROW(engine.RunFrame(), std::runtime_error);
  // The exception leaves the frame from inside the fixed step. If the flag stayed set, the next
  // Update would read the fixed step as its delta.
  EXPECT_FALSE(Time::Current().inFixedStep);

  c.updateSawFixedStep.clear();
  c.updateDelta.clear();
  engine.RunFrames(3);
  EXPECT_EQ(c.updateSawFixedStep, (std::vector<bool>{false, false, false}));
  ASSERT_EQ(c.updateDelta.size(), 3u);
  for (float dt : c.updateDelta)
    EXPECT_NEAR(dt, 1.0f / 60.0f, 1e-6f) << "Update reads the frame step, not the physics step";
  // The failing step counted itself before it threw, which accounts for the + 1. A greater count
  // needs a step that ran after the failure.
  EXPECT_GT(c.fixed, fixedBefore + 1) << "physics steps go on";
}

// The four routines are due in the same frame. The exception ends that frame after the second, and
// the third and fourth run in a later one, in their old order. The one that threw is not run
// again.
TEST(FrameLoop, ARoutineThatThrowsNeitherRepeatsNorDropsTheRoutinesDueWithIt) {
  Engine engine;
  auto& owner = engine.CreateGameObject("Owner").AddComponent<StepCounter>();
  std::vector<std::string> ran;
  engine.RunFrame();  // frame 1
  engine.CallAfterFrames(owner, 1, [&] { ran.push_back("a"); });
  engine.CallAfterFrames(owner, 1, [&] {
    ran.push_back("throws");
    throw std::runtime_error("routine failed");
  });
  engine.CallAfterFrames(owner, 1, [&] { ran.push_back("c"); });
  engine.CallAfterFrames(owner, 1, [&] { ran.push_back("d"); });
  EXPECT_THROW(engine.RunFrame(), std::runtime_error);  // frame 2: all four are due
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "throws"}));
  engine.RunFrames(3);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "throws", "c", "d"}));
  EXPECT_EQ(engine.routineCount(), 0u);
}

}  // namespace
}  // namespace platform
