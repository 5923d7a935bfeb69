#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/GlContext.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// No window could be opened: no display to show it on, or no OpenGL ES 3 for it.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowSettings {
  glm::ivec2 size{540, 960};  // window points; a portrait phone by default
  bool fullscreen = false;    // the whole desktop, at its resolution
  bool resizable = true;
  bool vsync = true;
  std::string title = "Vantor";
};

// What the window's events mean to the app. Unset handlers ignore their events.
struct WindowHandlers {
  std::function<void()> closeRequested;  // the window's close button, or the system's quit
  std::function<void(bool)> paused;      // minimised / sent to the background, and back
  std::function<void(bool)> focused;     // keyboard focus lost or gained
  std::function<void()> screenshotKey;   // F12
  // Every other event (pointers, keys); returns whether it was taken.
  std::function<bool(const SDL_Event&)> input;
};

// A desktop (or phone) window through SDL2 with an OpenGL ES 3 drawable. Pointers of the
// window's events are in window points; the drawable, which the renderer fills, has as many
// pixels as the display gives it (more than points on a HiDPI screen).
class SdlWindow {
 public:
  // Throws WindowUnavailable when SDL's video or the window or its GL context cannot be made.
  explicit SdlWindow(const WindowSettings& settings);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The window's GL context for a renderer. Made once, with the window; the window must
  // outlive it. Throws std::logic_error when taken twice.
  std::unique_ptr<GlContext> TakeContext();

  SDL_Window* handle() const { return window_; }
  // Drawable pixels.
  glm::ivec2 drawableSize() const;
  void SetResizable(bool resizable);

  // Handles every event waiting, in order. Focus and pause notifications are sent on changes
  // only: the window starts focused and not paused.
  void PumpEvents(const WindowHandlers& handlers);
  // Sleeps until an event arrives or `milliseconds` pass, leaving the event queued; for a
  // paused window, which draws no frames.
  void WaitForEvent(int milliseconds);

  bool paused() const { return paused_; }
  bool focused() const { return focused_; }

 private:
  void Handle(const SDL_Event& event, const WindowHandlers& handlers);
  void SetPaused(bool paused, const WindowHandlers& handlers);
  void SetFocused(bool focused, const WindowHandlers& handlers);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<GlContext> context_;
  bool paused_ = false;
  bool focused_ = true;
};

}  // namespace platform
