#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/InputSource.h"

namespace vantor::app {

// An input source over another (script, autopilot, nobody) that can also tap the screen as a
// finger would: down at a point in one poll, up at the same point in the next. The runner taps
// the panels' buttons with it, so they are pressed through the event system like a player's.
// The taps use their own pointer (finger 1 on a touch screen, the mouse otherwise), so they never
// clash with a finger the inner source holds down.
class ButtonPresser final : public platform::input::InputSource {
 public:
  static constexpr int kTouchPointer = 1;
  static constexpr int kMousePointer = -1;

  explicit ButtonPresser(std::unique_ptr<platform::input::InputSource> inner);
  ~ButtonPresser() override;

  // The inner source's events, then the tap's down or up when one is due.
  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override;
  bool SupportsTouch() const override { return inner_->SupportsTouch(); }
  std::optional<glm::ivec2> ScreenSize() const override { return inner_->ScreenSize(); }

  // Taps at `position` (screen pixels, origin bottom left): down in the next poll, up in the
  // poll after. Ignored while a tap is under way; returns whether it was taken.
  bool Tap(const glm::vec2& position);
  // A tap is queued or its finger is down.
  bool Tapping() const { return stage_ != Stage::Idle; }
  int taps() const { return taps_; }

  platform::input::InputSource& inner() const { return *inner_; }

 private:
  enum class Stage { Idle, Down, Up };

  std::unique_ptr<platform::input::InputSource> inner_;
  Stage stage_ = Stage::Idle;
  glm::vec2 position_{0.0f};
  int taps_ = 0;
};

}  // namespace vantor::app
