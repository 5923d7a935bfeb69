#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/InputEvent.h"

namespace platform::input {

// What an input backend provides to the InputModule. Backends: ScriptedInputSource (headless
// runs and tests), NullInputSource (no input at all), and the SDL source of a real window,
// which turns window touches, mouse buttons and keys into InputEvents stamped with the game
// time of the frame that polls them.
class InputSource {
 public:
  virtual ~InputSource() = default;

  // Appends, in order, every event due by `gameTime` (seconds of game time) not handed out
  // before. Called once per frame; `out` comes with room reserved, so a source that only
  // appends allocates nothing.
  virtual void Poll(double gameTime, std::vector<InputEvent>& out) = 0;

  // Whether pointers are touches (finger ids from 0) rather than a mouse (primary button -1).
  virtual bool SupportsTouch() const = 0;

  // The screen size in pixels when the backend knows it (a window); nullopt keeps the
  // module's setting.
  virtual std::optional<glm::ivec2> ScreenSize() const { return std::nullopt; }
};

// A source without events: a touch screen nobody touches.
class NullInputSource final : public InputSource {
 public:
  void Poll(double, std::vector<InputEvent>&) override {}
  bool SupportsTouch() const override { return true; }
};

}  // namespace platform::input
