/*
 * Passes on an inner source's events and adds at most one of its own per poll, so a tap accepted
 * by Tap is spread over the next two polls.
 */
#include "game/autoplay/ButtonPresser.h"

#include <utility>

namespace vantor::app {

using platform::input::InputEvent;
using platform::input::InputEventKind;

ButtonPresser::ButtonPresser(std::unique_ptr<platform::input::InputSource> inner)
    : inner_(std::move(inner)) {
  // Poll and the header's forwarding methods use inner_ unchecked, so it must not stay null.
  if (inner_ == nullptr) inner_ = std::make_unique<platform::input::NullInputSource>();
}

ButtonPresser::~ButtonPresser() = default;

void ButtonPresser::Poll(double gameTime, std::vector<InputEvent>& out) {
  inner_->Poll(gameTime, out);
  if (stage_ == Stage::Idle) return;
  InputEvent event;
  event.time = gameTime;
  event.pointerId = inner_->SupportsTouch() ? kTouchPointer : kMousePointer;
  event.position = position_;
  if (stage_ == Stage::Down) {
    event.kind = InputEventKind::Down;
    stage_ = Stage::Up;
  } else {
    event.kind = InputEventKind::Up;
    stage_ = Stage::Idle;
    // Counted on release, so a tap still held down is not included.
    ++taps_;
  }
  out.push_back(event);
}

bool ButtonPresser::Tap(const glm::vec2& position) {
  if (stage_ != Stage::Idle) return false;
  position_ = position;
  stage_ = Stage::Down;
  return true;
}

}  // namespace vantor::app
