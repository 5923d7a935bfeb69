#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace platform::input {

enum class InputEventKind : std::uint8_t { Down, Drag, Up, Key };

enum class KeyCode : std::uint8_t { Back };
inline constexpr int kKeyCodeCount = 1;

// One raw event of an input source: a pointer pressed, moved while pressed or released, or a
// key pressed.
struct InputEvent {
  double time = 0.0;  // seconds of game time from which the event is due
  InputEventKind kind = InputEventKind::Down;
  int pointerId = 0;            // touches count fingers from 0; the primary mouse button is -1
  glm::vec2 position{0.0f};     // screen pixels, origin at the bottom-left corner, y up
  KeyCode key = KeyCode::Back;  // only for Key events

  bool operator==(const InputEvent&) const = default;
};

}  // namespace platform::input
