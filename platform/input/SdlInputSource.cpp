/*
 * Turns SDL mouse, finger and key events into pointer and key events, with positions in screen
 * pixels and y going up from the bottom. HandleEvent filters and converts each SDL event as it
 * arrives and queues the result; Poll later stamps the whole queue with the frame's game time and
 * empties it. The mouse and finger state kept between calls makes presses and releases pair up, so
 * a release without a press adds nothing.
 */
#include "platform/input/SdlInputSource.h"

#include <SDL2/SDL.h>

namespace platform::input {
namespace {
// A frame rarely brings more; the buffer grows if one does, once.
constexpr std::size_t kPendingCapacity = 256;
}  // namespace

SdlInputSource::SdlInputSource(SDL_Window* window, bool touch) : window_(window), touch_(touch) {
  pending_.reserve(kPendingCapacity);
}

bool SdlInputSource::TouchScreenPresent() {
  return SDL_GetNumTouchDevices() > 0;
}

// The drawable is asked first because on a high-density display it can have more pixels than the
// window has points; the window size is the fallback.
std::optional<glm::ivec2> SdlInputSource::ScreenSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return std::nullopt;
  return glm::ivec2(w, h);
}

// Scales points to pixels and flips y: in an 800 x 600 window with a 1600 x 1200 drawable, (100,
// 50) becomes (200, 1100).
glm::vec2 SdlInputSource::WindowPointToScreen(glm::ivec2 point, glm::ivec2 windowSize,
                                              glm::ivec2 drawableSize) {
  const glm::vec2 scale = windowSize.x > 0 && windowSize.y > 0
                              ? glm::vec2(drawableSize) / glm::vec2(windowSize)
                              : glm::vec2(1.0f);
  return {static_cast<float>(point.x) * scale.x,
          static_cast<float>(drawableSize.y) - static_cast<float>(point.y) * scale.y};
}

glm::vec2 SdlInputSource::FromWindowPoint(int x, int y) const {
  glm::ivec2 window(0);
  SDL_GetWindowSize(window_, &window.x, &window.y);
  return WindowPointToScreen({x, y}, window, ScreenSize().value_or(window));
}

glm::vec2 SdlInputSource::FromTouch(float x, float y) const {
  // Touches come normalised to 0…1 of the window.
  const glm::vec2 screen(ScreenSize().value_or(glm::ivec2(1)));
  return {x * screen.x, (1.0f - y) * screen.y};
}

// The slot index serves as the pointer id, which keeps ids small and reusable while SDL's finger
// ids can be any 64-bit number.
int SdlInputSource::FingerSlot(std::int64_t finger) const {
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == finger) return static_cast<int>(i);
  return -1;
}

void SdlInputSource::Push(InputEventKind kind, int pointer, glm::vec2 position) {
  InputEvent e;
  e.kind = kind;
  e.pointerId = pointer;
  e.position = position;
  pending_.push_back(e);
}

// True means the event belongs to input, even when it queues nothing; false leaves it to the
// caller.
bool SdlInputSource::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as fingers too; their mouse copies would press twice.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        return true;
      const glm::vec2 at = FromWindowPoint(event.button.x, event.button.y);
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down == mouseDown_) return true;
      mouseDown_ = down;
      mousePosition_ = at;
      Push(down ? InputEventKind::Down : InputEventKind::Up, -1, at);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
      const glm::vec2 at = FromWindowPoint(event.motion.x, event.motion.y);
      if (at == mousePosition_) return true;
      mousePosition_ = at;
      Push(InputEventKind::Drag, -1, at);
      return true;
    }
    case SDL_FINGERDOWN: {
      if (FingerSlot(event.tfinger.fingerId) >= 0) return true;
      // Takes the lowest free slot; with none free the finger stays unknown, so its later moves
      // and its release are ignored too.
      for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i]) {
          fingers_[i] = event.tfinger.fingerId;
          fingerPositions_[i] = FromTouch(event.tfinger.x, event.tfinger.y);
          Push(InputEventKind::Down, static_cast<int>(i), fingerPositions_[i]);
          break;
        }
      return true;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int slot = FingerSlot(event.tfinger.fingerId);
      if (slot < 0) return true;
      const auto i = static_cast<std::size_t>(slot);
      const glm::vec2 at = FromTouch(event.tfinger.x, event.tfinger.y);
      if (event.type == SDL_FINGERUP) {
        fingers_[i].reset();
        Push(InputEventKind::Up, slot, at);
      } else if (at != fingerPositions_[i]) {
        Push(InputEventKind::Drag, slot, at);
      }
      fingerPositions_[i] = at;
      return true;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key != SDLK_ESCAPE && key != SDLK_AC_BACK) return false;
      // Auto-repeats of a held key are consumed without a second event.
      if (event.key.repeat == 0) {
        InputEvent e;
        e.kind = InputEventKind::Key;
        e.key = KeyCode::Back;
        pending_.push_back(e);
      }
      return true;
    }
    default:
      return false;
  }
}

// Releases at the last known positions; the cleared state makes a real release that still arrives
// later queue nothing.
void SdlInputSource::ReleaseAll() {
  if (mouseDown_) {
    mouseDown_ = false;
    Push(InputEventKind::Up, -1, mousePosition_);
  }
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i]) {
      fingers_[i].reset();
      Push(InputEventKind::Up, static_cast<int>(i), fingerPositions_[i]);
    }
}

void SdlInputSource::Poll(double gameTime, std::vector<InputEvent>& out) {
  // Events that came in between two polls all get the same time and keep their arrival order.
  for (InputEvent& e : pending_) {
    e.time = gameTime;
    out.push_back(e);
  }
  pending_.clear();
}

}  // namespace platform::input
