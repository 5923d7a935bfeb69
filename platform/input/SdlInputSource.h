#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/InputSource.h"

struct SDL_Window;
union SDL_Event;

namespace platform::input {

// The input of an SDL window: the left mouse button is the primary pointer (-1), touches are
// pointers 0…n (each finger gets the lowest free number while it is down), Esc and Android's
// back key are the back key. Positions are drawable pixels with the origin at the bottom-left
// corner, y up, so a HiDPI window reports the pixels it renders. The window's event pump hands
// events to HandleEvent; Poll stamps them with the game time of the frame that polls them.
class SdlInputSource final : public InputSource {
 public:
  // `window` must outlive the source. `touch`: whether the game is played with fingers (the
  // pointer it listens to is then 0, else the mouse's -1).
  SdlInputSource(SDL_Window* window, bool touch);

  // Takes the events that are input; returns false for any other event.
  bool HandleEvent(const SDL_Event& event);
  // Releases every pointer held down, as when the window loses the mouse and the fingers.
  void ReleaseAll();

  void Poll(double gameTime, std::vector<InputEvent>& out) override;
  bool SupportsTouch() const override { return touch_; }
  std::optional<glm::ivec2> ScreenSize() const override;

  // Whether the device has a touch screen (SDL knows a touch device).
  static bool TouchScreenPresent();

  // A window point (origin top left, y down) as a screen position in drawable pixels (origin
  // bottom left, y up); a HiDPI drawable has more pixels than the window has points.
  static glm::vec2 WindowPointToScreen(glm::ivec2 point, glm::ivec2 windowSize,
                                       glm::ivec2 drawableSize);

 private:
  static constexpr std::size_t kMaxFingers = 10;

  void Push(InputEventKind kind, int pointer, glm::vec2 position);
  glm::vec2 FromWindowPoint(int x, int y) const;
  glm::vec2 FromTouch(float x, float y) const;
  int FingerSlot(std::int64_t finger) const;

  SDL_Window* window_;
  bool touch_;
  bool mouseDown_ = false;
  glm::vec2 mousePosition_{0.0f};
  std::array<std::optional<std::int64_t>, kMaxFingers> fingers_{};
  std::array<glm::vec2, kMaxFingers> fingerPositions_{};
  std::vector<InputEvent> pending_;
};

}  // namespace platform::input
