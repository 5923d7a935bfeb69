#include "platform/app/SdlWindow.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/app/LoadedLibraries.h"
#include "platform/app/SdlGlContext.h"

// Leak checking (sanitizer builds) passes over what Mesa's software driver and D-Bus, which
// SDL's video starts, keep for the life of the process; nothing else. Other builds never call it.
// The libraries must still be loaded when the check runs at exit (see KeepLibrariesLoaded).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libdbus-1.so.3\n";
}

namespace platform {

SdlWindow::SdlWindow(const WindowSettings& settings) {
  // Through EGL on X11 too, as on phones and Wayland: the same GLES driver path everywhere.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // Without this SDL turns touches into mouse events and back, and a finger would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Android's back key comes as SDLK_AC_BACK instead of ending the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Without a Wayland display SDL would still try one (and say so on stderr) before X11.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if ((wayland == nullptr || *wayland == '\0') && x11 != nullptr && *x11 != '\0')
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw WindowUnavailable(std::string("no video: ") + SDL_GetError());
  // SDL falls back on drivers that show nothing when no display answers; only a caller that
  // names one of them (tests, servers) gets it.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable("no display answers");
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  glm::ivec2 size = glm::max(settings.size, glm::ivec2(1));
  // Made at the desktop's size too: without a window manager to enlarge it, a fullscreen window
  // would keep the size it was made with while SDL reports the desktop's.
  SDL_DisplayMode desktop;
  if (settings.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
    size = {desktop.w, desktop.h};
  auto open = [&] {
    return SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            size.x, size.y, flags);
  };
  window_ = open();
  if (window_ == nullptr) {
    // Some drivers have no multisampled configuration; a sharp edge beats no window.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = open();
  }
  if (window_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable("no window: " + error);
  }
  try {
    context_ = std::make_unique<SdlGlContext>(window_, settings.vsync);
  } catch (const std::exception& e) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable(e.what());
  }
  // By now the video, the EGL stack and the GL driver are loaded.
  KeepLibrariesLoaded();
}

SdlWindow::~SdlWindow() {
  context_.reset();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<GlContext> SdlWindow::TakeContext() {
  if (context_ == nullptr) throw std::logic_error("the window's GL context was taken already");
  return std::move(context_);
}

glm::ivec2 SdlWindow::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void SdlWindow::SetResizable(bool resizable) {
  SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::WaitForEvent(int milliseconds) {
  SDL_PumpEvents();
  // Peeks rather than takes, so PumpEvents handles it in order with the rest.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  SDL_WaitEventTimeout(nullptr, milliseconds);
}

void SdlWindow::PumpEvents(const WindowHandlers& handlers) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    Handle(event, handlers);
}

void SdlWindow::SetPaused(bool paused, const WindowHandlers& handlers) {
  if (paused == paused_) return;
  paused_ = paused;
  if (handlers.paused) handlers.paused(paused);
}

void SdlWindow::SetFocused(bool focused, const WindowHandlers& handlers) {
  if (focused == focused_) return;
  focused_ = focused;
  if (handlers.focused) handlers.focused(focused);
}

void SdlWindow::Handle(const SDL_Event& event, const WindowHandlers& handlers) {
  switch (event.type) {
    case SDL_QUIT:
      if (handlers.closeRequested) handlers.closeRequested();
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      SetPaused(true, handlers);
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false, handlers);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != 0 && event.window.windowID != SDL_GetWindowID(window_)) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (handlers.closeRequested) handlers.closeRequested();
          return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          SetPaused(true, handlers);
          return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          SetPaused(false, handlers);
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SetFocused(false, handlers);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SetFocused(true, handlers);
          return;
        default:
          return;
      }
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F12) {
        if (event.key.repeat == 0 && handlers.screenshotKey) handlers.screenshotKey();
        return;
      }
      break;
    default:
      break;
  }
  if (handlers.input) handlers.input(event);
}

}  // namespace platform
