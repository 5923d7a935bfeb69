/*
 * Checks that the steering `Finger` predicts is what the game's own swipe input makes of its
 * events. `Finger` appends events to the relay's list, `Frame` notes them and runs the engine, the
 * input module polls the relay, and `SwipeInput` calls the recorder on the player, which adds up
 * the shift. A test therefore needs a `Frame` after a press or slide before it looks at the
 * recorder.
 */
#include "game/autoplay/Finger.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/player/ISwipeInputHandler.h"
#include "game/player/SwipeInput.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"

namespace vantor::app {
namespace {

using platform::input::InputEvent;
using platform::input::InputEventKind;
using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;

// The player's side of the swipe: adds up the shift the game would make of the drags.
class ShiftRecorder final : public platform::Component,
                            public tarvo::Vantor::Gameplay::ISwipeInputHandler {
 public:
  void HandleDragStart(const glm::vec2&) override { ++starts; }
  // The shift runs against the drag: with a gain of 2, a `deltaX` of 0.5 takes 1 off it.
  void HandleDrag(float deltaX) override {
    shift -= gain * deltaX;
    ++drags;
  }
  void HandleDragStop(const glm::vec2&) override { ++stops; }
  void HandleInputDeactivated() override {}

  float gain = 1.0f;
  float shift = 0.0f;
  int starts = 0, drags = 0, stops = 0;
};

// Hands the finger's events to the input module in the next frame.
class Relay final : public platform::input::InputSource {
 public:
  // Clearing the list after the copy delivers each event once.
  void Poll(double, std::vector<InputEvent>& out) override {
    out.insert(out.end(), events.begin(), events.end());
    events.clear();
  }
  bool SupportsTouch() const override { return true; }
  std::vector<InputEvent> events;
};

// A running level with the game's swipe input on a 1080 x 1920 screen and a finger on it.
struct SwipeScreen {
  // Keeps a plain pointer to the relay before ownership moves to the input module. The frame run
  // before the level starts lets the engine take up the new components first.
  SwipeScreen() {
    auto source = std::make_unique<Relay>();
    relay = source.get();
    auto& input = platform::input::AddInput(engine, std::move(source));
    input.SetScreenSize(1080, 1920);
    auto& player = engine.CreateGameObject("Player");
    player.SetTag("Player");
    handler = &player.AddComponent<ShiftRecorder>();
    swipe = &engine.CreateGameObject("Input").AddComponent<tarvo::Vantor::Gameplay::SwipeInput>();
    engine.RunFrame();
    LevelEvents::TriggerLevelStarted(0);
    // The radius and threshold come from the live objects, so the prediction rests on the same
    // numbers as the game.
    finger.SetScreen({{1080.0f, 1920.0f}, swipe->JoystickRadius(), input.dragThreshold()});
  }
  // These events are static and would carry subscriptions into the next test. They are cleared
  // before the engine and its components are destroyed.
  ~SwipeScreen() {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
  }
  // The events must be copied before the engine runs, because the relay's poll empties the list.
  void Frame() {
    for (const InputEvent& e : relay->events)
      sent.push_back(e);
    engine.RunFrame();
  }

  platform::Engine engine;
  Relay* relay = nullptr;
  ShiftRecorder* handler = nullptr;
  tarvo::Vantor::Gameplay::SwipeInput* swipe = nullptr;
  Finger finger;
  std::vector<InputEvent> sent;
};

TEST(FingerTest, APressStartsTheRideAndSteersNothing) {
  SwipeScreen screen;
  screen.finger.Press({540.0f, 480.0f}, 0.0, screen.relay->events);
  // A press is two events: the touch and a move that keeps x at 540, so the drag begins without
  // any sideways shift.
  ASSERT_EQ(screen.relay->events.size(), 2u);
  EXPECT_EQ(screen.relay->events[0].kind, InputEventKind::Down);
  EXPECT_EQ(screen.relay->events[1].kind, InputEventKind::Drag);
  EXPECT_EQ(screen.relay->events[1].position.x, 540.0f);
  screen.Frame();
  EXPECT_EQ(screen.handler->starts, 1);
  EXPECT_EQ(screen.handler->drags, 1) << "the upward move passes the drag threshold";
  EXPECT_EQ(screen.handler->shift, 0.0f);
}

TEST(FingerTest, WhatASlideIsPredictedToSteerIsWhatTheSwipeInputSteers) {
  struct Case {
    const char* name;
    float gain;
    std::vector<float> slides;  // pixels asked for, one per frame
  };
  const std::vector<Case> cases = {
      {"small slides a pixel at a time", 1.0f, {1, 1, -1, 2, 0.4f, 0.6f}},
      {"under the drag threshold right after the press", 2.0f, {3, -2, 5}},
      {"long slides are cut below the radius", 1.0f, {400, -1000, 300}},
      {"steady slide with rockets", 2.0f, {7, 7, 7, 7, 7, 7, 7, 7}},
      {"fractions round to whole pixels", 1.0f, {2.5f, -2.5f, 0.49f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeScreen screen;
    screen.handler->gain = c.gain;
    screen.finger.Press({540.0f, 480.0f}, 0.0, screen.relay->events);
    screen.Frame();
    float predicted = 0.0f;
    for (const float dx : c.slides) {
      // `Slide` returns the shift it expects from that one move. Running a frame after each keeps
      // the moves from reaching the game together.
      predicted += screen.finger.Slide(dx, c.gain, 0.0, screen.relay->events);
      screen.Frame();
    }
    EXPECT_NEAR(screen.handler->shift, predicted, 1e-5f);
    // Without this, a finger and a game that both did nothing would agree.
    EXPECT_NE(predicted, 0.0f);
    for (const InputEvent& e : screen.sent) {
      EXPECT_EQ(e.pointerId, 0);
      EXPECT_EQ(e.position.x, std::round(e.position.x)) << "a screen reports whole pixels";
    }
    // Events 0 and 1 belong to the press, so the first slide is event 2, compared with the end of
    // the press. Even the slide of 1000 pixels has to stay under the radius.
    for (std::size_t i = 2; i < screen.sent.size(); ++i)
      EXPECT_LT(std::abs(screen.sent[i].position.x - screen.sent[i - 1].position.x),
                screen.swipe->JoystickRadius())
          << "no move is cut to the radius";
  }
}

TEST(FingerTest, StaysOnTheScreenAndLiftsOnce) {
  SwipeScreen screen;
  screen.finger.Press({1070.0f, 480.0f}, 0.0, screen.relay->events);
  screen.Frame();
  // 1070 + 50 would be 1120, but the last column of a 1080 pixel screen is 1079. The next slide
  // has no room left and so predicts 0.
  screen.finger.Slide(50.0f, 1.0f, 0.0, screen.relay->events);
  EXPECT_EQ(screen.finger.position().x, 1079.0f);
  EXPECT_EQ(screen.finger.Slide(50.0f, 1.0f, 0.0, screen.relay->events), 0.0f);
  screen.finger.Lift(0.0, screen.relay->events);
  // The second lift must add nothing, as the single stop below shows.
  screen.finger.Lift(0.0, screen.relay->events);
  EXPECT_EQ(screen.finger.Slide(-5.0f, 1.0f, 0.0, screen.relay->events), 0.0f);
  screen.Frame();
  EXPECT_EQ(screen.handler->stops, 1);
  EXPECT_FALSE(screen.finger.down());
}

}  // namespace
}  // namespace vantor::app
