/*
 * Drives a floating joystick with scripted finger events and checks the knob's position, the
 * values passed to the player and when the joystick is visible. JoystickWorld builds the scene,
 * initializes the joystick and starts a level, in that order; its Event queues one pointer event
 * and runs one frame to deliver it. The results are then read from the knob's rectangle and from
 * StickHandler, which records the calls it gets. The level and player events are static, so the
 * world clears them when it goes away.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/input/FloatingJoystickInput.h"
#include "commons/input/MissingObjectError.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/ui/FloatingJoystick.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/InputTestSupport.h"

namespace tarvo::Vantor::UI {
namespace {

using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;
using platform::input::InputEventKind;

class StickHandler final : public platform::Component,
                           public Commons::Input::IJoystickInputHandler {
 public:
  // In order of arrival, so back() is the value of the latest event.
  std::vector<glm::vec3> values;
  int starts = 0, lifts = 0;
  void HandleInputDeactivated() override {}
  void HandleJoystickStart() override { ++starts; }
  void HandleJoystickInput(const glm::vec3& v) override { values.push_back(v); }
  void HandleJoystickLift() override { ++lifts; }
};

// A 1080 x 1920 canvas (no scaler: canvas units are pixels, its pivot at the screen's centre),
// the joystick with its knob under it, the input tagged "Input" and a player handler.
struct JoystickWorld {
  JoystickWorld() {
    auto owned = std::make_unique<vantor::test::ManualInputSource>(true);
    // Kept before ownership moves to the input module; Event queues through this pointer.
    source = owned.get();
    platform::input::AddInput(engine, std::move(owned));
    // With no threshold, short moves such as the 25 pixel case count as drags too.
    platform::input::InputModule::TryGet()->SetDragThreshold(0);
    auto& canvasObject = engine.CreateGameObject("Canvas");
    canvasObject.AddComponent<platform::ui::RectTransform>();
    canvasObject.AddComponent<platform::ui::Canvas>();
    auto& joystickObject = engine.CreateGameObject("Joystick");
    joystickObject.AddComponent<platform::ui::RectTransform>();
    joystickObject.transform().SetParent(&canvasObject.transform(), false);
    auto& knob = engine.CreateGameObject("Knob");
    auto& knobRect = knob.AddComponent<platform::ui::RectTransform>();
    knob.transform().SetParent(&joystickObject.transform(), false);
    auto& inputObject = engine.CreateGameObject("Input");
    inputObject.SetTag("Input");
    input = &inputObject.AddComponent<Commons::Input::FloatingJoystickInput>();
    auto& player = engine.CreateGameObject("Player");
    player.SetTag("Player");
    handler = &player.AddComponent<StickHandler>();
    joystick = &joystickObject.AddComponent<FloatingJoystick>();
    joystick->movementRange = 100.0f;
    joystick->stick = platform::Ref<platform::ui::RectTransform>(knobRect);
    // The canvas needs its layout before Initialize and before screen points are turned into
    // canvas positions.
    platform::ui::Canvas::ForceUpdateCanvases();
    joystick->Initialize();
    LevelEvents::TriggerLevelStarted(0);
  }
  // The body runs before the members are destroyed, so the static events let go of their
  // subscribers while the engine and its components still exist.
  ~JoystickWorld() {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
  }
  // Runs exactly one frame per event, so a Down and a following Drag never share a frame. The
  // pointer id is 0 throughout, which makes them one finger.
  void Event(InputEventKind kind, float x, float y) {
    source->pending.push_back(vantor::test::PointerEvent(0, kind, 0, x, y));
    engine.RunFrame();
  }
  glm::vec2 Knob() const { return joystick->stick->anchoredPosition; }

  platform::Engine engine;
  vantor::test::ManualInputSource* source = nullptr;
  Commons::Input::FloatingJoystickInput* input = nullptr;
  StickHandler* handler = nullptr;
  FloatingJoystick* joystick = nullptr;
};

void ExpectNear(const glm::vec2& expected, const glm::vec2& got, const char* what) {
  EXPECT_NEAR(expected.x, got.x, 1e-4f) << what;
  EXPECT_NEAR(expected.y, got.y, 1e-4f) << what;
}

// The knob moves by the finger's offset from the press, cut to length 100, and the value is that
// offset divided by 100. On the diagonal the offset (300, 400) has length 500, so it shrinks by a
// fifth to (60, 80) and the value is (0.6, 0.8).
TEST(FloatingJoystickTest, TheKnobIsClampedToTheRangeAndTheValueRemappedToIt) {
  struct Case {
    const char* what;
    glm::vec2 to;  // screen pixels; the press is at (600, 1000)
    glm::vec2 knob;
    glm::vec2 value;
  };
  const Case cases[] = {
      {"beyond the range to the right", {900, 1000}, {100, 0}, {1, 0}},
      {"half the range to the right", {650, 1000}, {50, 0}, {0.5f, 0}},
      {"a quarter up", {600, 1025}, {0, 25}, {0, 0.25f}},
      {"beyond the range on a diagonal", {900, 1400}, {60, 80}, {0.6f, 0.8f}},
      {"back at the press", {600, 1000}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    // A new world for each case, so neither the knob's position nor recorded values carry over.
    JoystickWorld world;
    world.Event(InputEventKind::Down, 600, 1000);
    // The canvas origin is the screen's centre, (540, 960), so the press at (600, 1000) becomes
    // (60, 40).
    ExpectNear({60, 40}, world.joystick->StartPos(), "start, canvas-local");
    world.Event(InputEventKind::Drag, c.to.x, c.to.y);
    ExpectNear(c.knob, world.Knob(), c.what);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(world.handler->values.empty()) << c.what;
    const glm::vec3 last = world.handler->values.back();
    ExpectNear(c.value, glm::vec2(last), c.what);
    EXPECT_EQ(0.0f, last.z);
  }
}

TEST(FloatingJoystickTest, ShowsWhilePressedAndHidesOnLiftAndAtTheLevelsEnd) {
  JoystickWorld world;
  EXPECT_FALSE(world.joystick->gameObject().activeSelf()) << "hidden by Initialize";
  EXPECT_EQ(world.joystick, world.input->VisualHandler());
  world.Event(InputEventKind::Down, 300, 300);
  EXPECT_TRUE(world.joystick->gameObject().activeSelf());
  // For this press both should be (300 - 540, 300 - 960) = (-240, -660).
  ExpectNear(world.joystick->StartPos(),
             world.joystick->GetComponent<platform::ui::RectTransform>()->anchoredPosition,
             "the joystick sits where the finger went down");
  world.Event(InputEventKind::Up, 300, 300);
  // One frame more than the one Event ran for the lift, before the joystick is expected to be
  // hidden.
  world.engine.RunFrame();
  EXPECT_FALSE(world.joystick->gameObject().activeSelf());
  EXPECT_EQ(1, world.handler->lifts);

  // A second press shows the joystick again, and this time the finger stays down: the failure
  // event must hide it by itself, with no lift and no further frame.
  world.Event(InputEventKind::Down, 300, 300);
  EXPECT_TRUE(world.joystick->gameObject().activeSelf());
  PlayerEntity::OnPlayerFailedLevel.Raise();
  EXPECT_FALSE(world.joystick->gameObject().activeSelf());
}

TEST(FloatingJoystickTest, WithoutATaggedInputInitializeNamesWhatIsMissing) {
  platform::Engine engine;
  auto& go = engine.CreateGameObject("Joystick");
  go.AddComponent<platform::ui::RectTransform>();
  auto& joystick = go.AddComponent<FloatingJoystick>();
  // No object carries this tag, so the lookup in Initialize has nothing to find.
  joystick.inputTag = "Nowhere";
  try {
    joystick.Initialize();
    // Reached when Initialize returns without throwing, which would leave the missing input
    // unnoticed.
    FAIL();
  } catch (const Commons::MissingObjectError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Nowhere"));
  }
}

}  // namespace
}  // namespace tarvo::Vantor::UI
