#pragma once

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/render/GlContext.h"

namespace platform {

// A pass drawn over the finished 3D frame (the UI canvases): an engine module that the
// RenderModule finds by this type. Called with the frame's context current and its framebuffer
// bound.
class RenderOverlay : public EngineModule {
 public:
  // After the scene and the particles, before the frame is presented; `size` in pixels.
  virtual void DrawOverlay(GlContext& context, glm::ivec2 size) = 0;
  // `context` (current now) is about to go: free what was made in it.
  virtual void ReleaseContext(GlContext& context) = 0;
};

}  // namespace platform
