#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/input/InputEvent.h"

namespace vantor::app {

// One finger on a touch screen, as the autopilot moves it: pressed, slid in whole pixels,
// lifted. It knows what the game's swipe input makes of a slide: the sideways shift changes by
// -gain * dx / radius for a horizontal move of dx pixels.
class Finger {
 public:
  struct Screen {
    glm::vec2 size{1080.0f, 1920.0f};  // pixels
    float radius = 108.0f;             // the swipe input's radius, pixels
    float dragThreshold = 10.0f;       // pixels a press moves before it drags
  };

  void SetScreen(const Screen& screen) { screen_ = screen; }
  const Screen& screen() const { return screen_; }

  bool down() const { return down_; }
  glm::vec2 position() const { return position_; }

  // Touches the screen at `at` and moves the finger up past the drag threshold at once, so
  // that later slides, however small, count in full; the upward move steers nothing.
  void Press(glm::vec2 at, double time, std::vector<platform::input::InputEvent>& out);
  void Lift(double time, std::vector<platform::input::InputEvent>& out);
  // Slides sideways by about `dx` pixels: rounded to whole pixels, kept below the swipe radius
  // and on the screen. Returns the shift change the swipe input makes of it with `gain`.
  float Slide(float dx, float gain, double time, std::vector<platform::input::InputEvent>& out);

 private:
  Screen screen_;
  bool down_ = false;
  glm::vec2 position_{0.0f};
};

}  // namespace vantor::app
