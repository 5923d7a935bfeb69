/*
 * Tracks one finger's position and whether it is down, appending matching pointer events to the
 * caller's list.
 */
#include "game/autoplay/Finger.h"

#include <algorithm>
#include <cmath>

namespace vantor::app {

using platform::input::InputEvent;
using platform::input::InputEventKind;

namespace {
constexpr int kPointer = 0;  // the first finger
}

void Finger::Press(glm::vec2 at, double time, std::vector<InputEvent>& out) {
  position_ = glm::round(at);
  down_ = true;
  out.push_back({time, InputEventKind::Down, kPointer, position_, {}});
  // Strictly past the threshold and still whole pixels: a threshold of 10 moves it 11.
  position_.y += std::ceil(screen_.dragThreshold) + 1.0f;
  out.push_back({time, InputEventKind::Drag, kPointer, position_, {}});
}

void Finger::Lift(double time, std::vector<InputEvent>& out) {
  if (!down_) return;
  down_ = false;
  out.push_back({time, InputEventKind::Up, kPointer, position_, {}});
}

float Finger::Slide(float dx, float gain, double time, std::vector<InputEvent>& out) {
  if (!down_ || !std::isfinite(dx)) return 0.0f;
  // A move longer than the radius would be cut to it.
  const float limit = std::floor(0.9f * screen_.radius);
  float x = std::round(position_.x + std::clamp(dx, -limit, limit));
  x = std::clamp(x, 0.0f, screen_.size.x - 1.0f);
  // The shift returned comes from the pixels really moved: -10.8 asked becomes -11, which at
  // radius 108 and gain 1 is about 0.102. A move that rounds to nothing sends no event.
  const float moved = x - position_.x;
  if (moved == 0.0f) return 0.0f;
  position_.x = x;
  out.push_back({time, InputEventKind::Drag, kPointer, position_, {}});
  return screen_.radius > 0.0f ? -gain * moved / screen_.radius : 0.0f;
}

}  // namespace vantor::app
