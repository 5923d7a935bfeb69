/*
 * Drives the drag, tap and joystick inputs with hand-made pointer events and compares what they
 * report as lists of text. The input sits on one game object and a recording handler on another,
 * tagged Player; nothing here links the two directly. A pointer event is queued on a manual source
 * and reaches the input when the next frame runs. LevelEvents and the player's completed and
 * failed events open and close the period in which input counts. Since the logs are compared
 * whole, a missing, extra or misplaced report fails a test.
 */
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/input/DragInput.h"
#include "commons/input/FloatingJoystickInput.h"
#include "commons/input/TapInput.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "tests/support/InputTestSupport.h"

namespace tarvo::Commons::Input {
namespace {

using Levels::LevelEvents;
using platform::input::InputEventKind;
using Player::PlayerEntity;
using ::testing::ElementsAre;

// Rounds to whole numbers so that log entries can be compared as exact text. Two 64-bit longs take
// at most 20 characters each, so with the punctuation and the terminator 44 of the 48 bytes are
// used.
std::string V(const glm::vec2& v) {
  char text[48];
  std::snprintf(text, sizeof text, "(%ld,%ld)", std::lround(v.x), std::lround(v.y));
  return text;
}
// Two decimals hide float noise: 10.3f - 10 is not exactly 0.3 but prints as 0.30. An overlong
// text would be cut at the buffer's end by snprintf.
std::string V3(const glm::vec3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f,%.2f,%.2f)", v.x, v.y, v.z);
  return text;
}

// The player's side of every flavour: writes what it is told into one log.
class RecordingHandler final : public platform::Component,
                               public IDragInputHandler,
                               public ITapInputHandler,
                               public IJoystickInputHandler {
 public:
  std::vector<std::string> log;
  void HandleInputDeactivated() override { log.push_back("deactivated"); }
  void HandleDragStart(const glm::vec3& world, const glm::vec2& screen) override {
    log.push_back("drag start " + V3(world) + " " + V(screen));
  }
  void HandleDragInput(const glm::vec3& delta) override { log.push_back("drag " + V3(delta)); }
  void HandleDragStop() override { log.push_back("drag stop"); }
  void HandleTap(const glm::vec2& screen) override { log.push_back("tap " + V(screen)); }
  void HandleJoystickStart() override { log.push_back("stick start"); }
  void HandleJoystickInput(const glm::vec3& v) override { log.push_back("stick " + V3(v)); }
  void HandleJoystickLift() override { log.push_back("stick lift"); }
};

// The joystick's display side. It logs screen points and, through onInput, lets a test play the
// visual that turns a point into a stick value.
class RecordingVisual final : public platform::Component, public IFloatingJoystickVisualHandler {
 public:
  std::vector<std::string> log;
  // Empty unless a test sets it; the visual then logs and sends no value back.
  std::function<void(const glm::vec2&)> onInput;
  void HandleJoystickStart(const glm::vec2& s) override { log.push_back("start " + V(s)); }
  void HandleJoystickInput(const glm::vec2& s) override {
    log.push_back("input " + V(s));
    if (onInput) onInput(s);
  }
  void HandleJoystickLift() override { log.push_back("lift"); }
  void HandleJoystickDeactivated() override { log.push_back("deactivated"); }
};

template <class Input>
struct FlavourWorld {
  explicit FlavourWorld(bool touch = true) {
    // The raw pointer is taken before the move, which leaves owned null. The source then belongs
    // to the engine, and Event queues through the pointer.
    auto owned = std::make_unique<vantor::test::ManualInputSource>(touch);
    source = owned.get();
    platform::input::AddInput(engine, std::move(owned));
    // With no threshold, even the 0.3 unit move of the clamping test is reported as a drag.
    platform::input::InputModule::TryGet()->SetDragThreshold(0);
    input = &engine.CreateGameObject("FullScreenInput").AddComponent<Input>();
    auto& player = engine.CreateGameObject("Player");
    player.SetTag("Player");
    handler = &player.AddComponent<RecordingHandler>();
  }
  // These events are reached without an instance and would outlive this world, so their
  // subscribers are dropped here. A destructor's body runs before the members are destroyed, so
  // the engine is still alive at this point.
  ~FlavourWorld() {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
  }
  // One pointer event, delivered in the next frame.
  void Event(InputEventKind kind, int pointer, float x, float y) {
    source->pending.push_back(vantor::test::PointerEvent(0, kind, pointer, x, y));
    engine.RunFrame();
  }
  // A press at (10,10), a move of 10 to the right and a release there, over three frames.
  void Stroke(int pointer) {
    Event(InputEventKind::Down, pointer, 10, 10);
    Event(InputEventKind::Drag, pointer, 20, 10);
    Event(InputEventKind::Up, pointer, 20, 10);
  }

  // The pointers below refer to objects handed to or created through this engine; the fixture does
  // not own them itself.
  platform::Engine engine;
  vantor::test::ManualInputSource* source = nullptr;
  Input* input = nullptr;
  RecordingHandler* handler = nullptr;
};

// For each flavour: what one stroke of the followed pointer reports, and that every other
// pointer, and every pointer outside a level, reports nothing.
template <class Input>
void CheckSinglePointerRules(bool touch, const std::vector<std::string>& strokeReport) {
  FlavourWorld<Input> world(touch);
  // A touch world follows finger 0, a mouse world pointer -1.
  const int followed = touch ? 0 : -1;
  world.Stroke(followed);
  EXPECT_TRUE(world.handler->log.empty()) << "before the level starts";
  LevelEvents::TriggerLevelStarted(0);
  // The third id is the one the other device would follow, giving 1, 2, -1 for touch and 1, 2, 0
  // for the mouse.
  for (int other : {1, 2, touch ? -1 : 0})
    world.Stroke(other);
  EXPECT_TRUE(world.handler->log.empty()) << "other pointers";
  world.Stroke(followed);
  // Two more frames give a report made after the frame of the release time to reach the log.
  world.engine.RunFrames(2);
  EXPECT_EQ(strokeReport, world.handler->log);
  // Winning and losing must close the input alike. Each pass starts a level again because the pass
  // before ended one. The single entry comes from Raise; the stroke after it must add nothing.
  for (auto* ended : {&PlayerEntity::OnPlayerCompletedLevel, &PlayerEntity::OnPlayerFailedLevel}) {
    world.handler->log.clear();
    LevelEvents::TriggerLevelStarted(1);
    ended->Raise();
    world.Stroke(followed);
    EXPECT_THAT(world.handler->log, ElementsAre("deactivated")) << "after the level's end";
  }
}

TEST(InputFlavoursTest, EveryFlavourFollowsOnePointerAndOnlyWhileALevelRuns) {
  for (bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "touch" : "mouse");
    // The move of 10 is cut to 0.5, the limit per event.
    CheckSinglePointerRules<DragInput>(
        touch, {"drag start (10.00,10.00,0.00) (10,10)", "drag (0.50,0.00,0.00)", "drag stop"});
    CheckSinglePointerRules<TapInput>(touch, {"tap (10,10)"});
    // No visual is set in this world, so no stick values appear between start and lift.
    CheckSinglePointerRules<FloatingJoystickInput>(touch, {"stick start", "stick lift"});
  }
}

TEST(DragInputTest, DeltasAreLocalAndClampedToTheLimitPerEvent) {
  struct Case {
    glm::vec2 to;
    const char* report;
  };
  // The limit applies to the vector's length, not to each axis: the last case moves by (3,4),
  // length 5, and scaling by 0.5 / 5 gives (0.30,0.40).
  const Case cases[] = {{{10.3f, 10}, "drag (0.30,0.00,0.00)"},  // under the limit: as it is
                        {{12, 10}, "drag (0.50,0.00,0.00)"},     // a jump of 2: length 0.5
                        {{10, 7}, "drag (0.00,-0.50,0.00)"},
                        {{13, 14}, "drag (0.30,0.40,0.00)"}};
  for (const Case& c : cases) {
    // No release is sent, so each case needs a fresh world with no pointer held down.
    FlavourWorld<DragInput> world;
    LevelEvents::TriggerLevelStarted(0);
    world.Event(InputEventKind::Down, 0, 10, 10);
    world.Event(InputEventKind::Drag, 0, c.to.x, c.to.y);
    // Stops the test before log[1] is read if the drag was not reported.
    ASSERT_EQ(2u, world.handler->log.size());
    EXPECT_EQ(c.report, world.handler->log[1]) << c.to.x << "," << c.to.y;
  }
}

TEST(DragInputTest, TheNextDeltaCountsFromTheUnclampedPointAndTheInputsScale) {
  FlavourWorld<DragInput> world;
  // A scale of 2 halves screen distances in local units: 10 becomes 5, and the next 0.6 becomes
  // 0.3. Counted from the clamped point, local 0.5, the second delta would be 4.8 and be clamped
  // to 0.50 again.
  world.input->transform().SetLocalScale({2, 2, 2});
  LevelEvents::TriggerLevelStarted(0);
  world.Event(InputEventKind::Down, 0, 0, 0);
  world.Event(InputEventKind::Drag, 0, 10, 0);     // 5 local units: clamped
  world.Event(InputEventKind::Drag, 0, 10.6f, 0);  // 0.3 local units from the unclamped point
  EXPECT_THAT(world.handler->log, ElementsAre("drag start (0.00,0.00,0.00) (0,0)",
                                              "drag (0.50,0.00,0.00)", "drag (0.30,0.00,0.00)"));
}

// The base constructor has finished before this one runs, so engine and input are ready when the
// visual is attached.
struct JoystickWorld : FlavourWorld<FloatingJoystickInput> {
  JoystickWorld() {
    visual = &engine.CreateGameObject("Visual").AddComponent<RecordingVisual>();
    input->SetVisualHandler(visual);
  }
  RecordingVisual* visual = nullptr;
};

TEST(FloatingJoystickInputTest, FollowsThePointerEveryFrameUntilItIsReleased) {
  JoystickWorld world;
  // Plays the visual's part by turning the x of a screen point into a stick value: 50 gives 0.50
  // and 70 gives 0.70.
  world.visual->onInput = [&](const glm::vec2& s) {
    world.input->SendValueToInputHandler(glm::vec2(s.x / 100.0f, 0.0f));
  };
  LevelEvents::TriggerLevelStarted(0);
  world.Event(InputEventKind::Down, 0, 50, 60);
  EXPECT_TRUE(world.input->JoystickStarted());
  world.Event(InputEventKind::Drag, 0, 70, 60);
  // The release adds a lift but no third input, although it carries a position too.
  world.Event(InputEventKind::Up, 0, 70, 60);
  world.engine.RunFrame();
  EXPECT_FALSE(world.input->JoystickStarted());
  EXPECT_THAT(world.visual->log,
              ElementsAre("start (50,60)", "input (50,60)", "input (70,60)", "lift"));
  EXPECT_THAT(world.handler->log, ElementsAre("stick start", "stick (0.50,0.00,0.00)",
                                              "stick (0.70,0.00,0.00)", "stick lift"));
}

TEST(FloatingJoystickInputTest, TheLevelsEndLiftsNothingButDeactivatesTheVisual) {
  JoystickWorld world;
  LevelEvents::TriggerLevelStarted(0);
  world.Event(InputEventKind::Down, 0, 50, 60);
  // The pointer is still held when the level fails. Both sides must hear "deactivated" in place of
  // a lift, and the two frames after it must bring no further input.
  PlayerEntity::OnPlayerFailedLevel.Raise();
  world.engine.RunFrames(2);
  EXPECT_FALSE(world.input->JoystickStarted());
  EXPECT_THAT(world.visual->log, ElementsAre("start (50,60)", "input (50,60)", "deactivated"));
  EXPECT_THAT(world.handler->log, ElementsAre("stick start", "deactivated"));
}

TEST(FloatingJoystickInputTest, AVisualThatIsGoneIsLeftOut) {
  JoystickWorld world;
  LevelEvents::TriggerLevelStarted(0);
  // The visual goes away while the joystick still refers to it. After the next frame the reference
  // must read as null, and a press and release must still reach the player's handler. world.visual
  // is not used again after this.
  world.engine.Destroy(*world.visual);
  world.engine.RunFrame();
  EXPECT_EQ(nullptr, world.input->VisualHandler());
  world.Event(InputEventKind::Down, 0, 50, 60);
  world.Event(InputEventKind::Up, 0, 50, 60);
  world.engine.RunFrame();
  EXPECT_THAT(world.handler->log, ElementsAre("stick start", "stick lift"));
}

}  // namespace
}  // namespace tarvo::Commons::Input
