#pragma once

#include "platform/render/GlContext.h"
#include "platform/render/Image.h"

struct SDL_Window;

namespace platform {

// The OpenGL ES 3 context of an SDL window: frames are drawn into the window's own framebuffer
// at its drawable size and shown by swapping buffers.
class SdlGlContext final : public GlContext {
 public:
  // Throws std::runtime_error when the window gets no ES 3 context.
  SdlGlContext(SDL_Window* window, bool vsync);
  ~SdlGlContext() override;
  SdlGlContext(const SdlGlContext&) = delete;
  SdlGlContext& operator=(const SdlGlContext&) = delete;

  void MakeCurrent() override;
  // The drawable's pixels now; follows the window as it is resized.
  glm::ivec2 size() const override;
  // A window keeps the size its user gave it.
  void Resize(glm::ivec2) override {}
  unsigned framebuffer() const override { return 0; }
  // Keeps a copy of the frame first when one was asked for, then swaps.
  void Present() override;
  // The frame kept by the last Present after KeepNextFrame, else what the back buffer holds.
  void ReadPixels(Image& out) override;

  // The next Present keeps a copy of its frame (a screenshot).
  void KeepNextFrame() { keepNext_ = true; }
  // Moves the kept frame into `out`; false when none is waiting.
  bool TakeKeptFrame(Image& out);

  bool vsync() const { return vsync_; }

 private:
  void ReadBackBuffer(Image& out);

  SDL_Window* window_;
  void* context_ = nullptr;  // SDL_GLContext
  bool vsync_ = false;
  bool keepNext_ = false;
  bool kept_ = false;
  Image keptFrame_;
};

}  // namespace platform
