/*
 * Ties a GL context to an SDL window and lets a presented frame be read afterwards. KeepNextFrame
 * arms a flag, the next Present copies the back buffer before swapping, and the copy then serves
 * ReadPixels until TakeKeptFrame moves it out. Without a kept frame, ReadPixels reads the back
 * buffer directly.
 */
#include "platform/app/SdlGlContext.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

namespace platform {

SdlGlContext::SdlGlContext(SDL_Window* window, bool vsync) : window_(window) {
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr)
    throw std::runtime_error(std::string("no OpenGL ES 3 context for the window: ") +
                             SDL_GetError());
  // Has to come before the swap interval calls, which act on the current context.
  MakeCurrent();
  // Adaptive sync first (a late frame tears rather than waits a whole refresh), then plain.
  vsync_ = vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
  if (!vsync) SDL_GL_SetSwapInterval(0);
}

SdlGlContext::~SdlGlContext() {
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
}

void SdlGlContext::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() == context_) return;
  if (SDL_GL_MakeCurrent(window_, context_) != 0)
    throw std::runtime_error(std::string("the window's GL context cannot be made current: ") +
                             SDL_GetError());
}

glm::ivec2 SdlGlContext::size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // At least 1 by 1, so a window with no area still gives a valid size.
  return glm::max(glm::ivec2(w, h), glm::ivec2(1));
}

void SdlGlContext::ReadBackBuffer(Image& out) {
  MakeCurrent();
  const glm::ivec2 s = size();
  out.width = s.x;
  out.height = s.y;
  // Four bytes a pixel, rows tightly packed: a 3 by 2 image has rows of 12 bytes and 24 in all.
  // With an odd height the middle row needs no swap.
  const std::size_t row = static_cast<std::size_t>(s.x) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(s.y));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // GL's rows run bottom up; a window's alpha means nothing once shown.
  for (int y = 0; y < s.y / 2; ++y)
    std::swap_ranges(out.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     out.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     out.rgba.begin() + static_cast<std::ptrdiff_t>((s.y - 1 - y) * row));
  for (std::size_t i = 3; i < out.rgba.size(); i += 4)
    out.rgba[i] = 255;
}

void SdlGlContext::Present() {
  MakeCurrent();
  // Copied before the swap, since the back buffer's content is undefined after it.
  if (keepNext_) {
    keepNext_ = false;
    ReadBackBuffer(keptFrame_);
    kept_ = true;
  }
  SDL_GL_SwapWindow(window_);
}

void SdlGlContext::ReadPixels(Image& out) {
  if (kept_) {
    // A copy, so the kept frame can still be taken later.
    out = keptFrame_;
    return;
  }
  ReadBackBuffer(out);
}

bool SdlGlContext::TakeKeptFrame(Image& out) {
  if (!kept_) return false;
  out = std::move(keptFrame_);
  keptFrame_ = Image{};
  kept_ = false;
  return true;
}

}  // namespace platform
