#pragma once

#include <glm/glm.hpp>

#include "platform/render/Image.h"

namespace platform {

// What a GL backend provides to the renderer: an OpenGL ES 3 context and a framebuffer to draw
// a frame into. The off-screen backend (EGL, no display) and a window backend implement it.
class GlContext {
 public:
  virtual ~GlContext() = default;

  // Makes the context current on the calling thread; GL calls go to it until another is.
  virtual void MakeCurrent() = 0;
  // Pixels of the drawable the next frame fills.
  virtual glm::ivec2 size() const = 0;
  // Asks for a drawable of this size (pixels, each at least 1). A window may keep its own.
  virtual void Resize(glm::ivec2 size) = 0;
  // The GL framebuffer object a frame is drawn into (0: the window's own).
  virtual unsigned framebuffer() const = 0;
  // Ends a frame: swaps a window's buffers, resolves an off-screen target's samples.
  virtual void Present() = 0;
  // The last presented frame as RGBA8, top row first.
  virtual void ReadPixels(Image& out) = 0;
};

}  // namespace platform
