#include "platform/render/EglOffscreenContext.h"

namespace platform {

// The browser build has no EGL: it draws only into its page's canvas, so off-screen pictures
// (captures, picture tests) are the desktop's.
struct EglOffscreenContext::Egl {};

EglOffscreenContext::EglOffscreenContext(glm::ivec2 size, int samples)
    : size_(size), samples_(samples) {
  throw GlUnavailable("the browser build renders only into its page");
}

EglOffscreenContext::~EglOffscreenContext() = default;

void EglOffscreenContext::MakeCurrent() {}
void EglOffscreenContext::Resize(glm::ivec2 size) {
  size_ = size;
}
unsigned EglOffscreenContext::framebuffer() const {
  return 0;
}
void EglOffscreenContext::Present() {}
void EglOffscreenContext::ReadPixels(Image&) {}
std::string EglOffscreenContext::rendererName() const {
  return {};
}
void EglOffscreenContext::CreateTargets() {}
void EglOffscreenContext::DestroyTargets() {
  drawFbo_ = colorRb_ = depthRb_ = resolveFbo_ = resolveRb_ = 0;
}

}  // namespace platform
