#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/render/GlContext.h"

namespace platform {

// No EGL display or ES 3 context could be made (no Mesa, no GPU driver).
class GlUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An OpenGL ES 3 context with no window: EGL on Mesa's surfaceless platform, drawing into a
// framebuffer object with colour and depth (multisampled when samples > 1, resolved on Present).
class EglOffscreenContext final : public GlContext {
 public:
  // Throws GlUnavailable when no surfaceless display or ES 3 context can be made.
  EglOffscreenContext(glm::ivec2 size, int samples = 4);
  ~EglOffscreenContext() override;
  EglOffscreenContext(const EglOffscreenContext&) = delete;
  EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

  void MakeCurrent() override;
  glm::ivec2 size() const override { return size_; }
  void Resize(glm::ivec2 size) override;
  unsigned framebuffer() const override;
  void Present() override;
  void ReadPixels(Image& out) override;

  int samples() const { return samples_; }
  // The GL renderer string ("llvmpipe (LLVM 15.0.7, 256 bits)").
  std::string rendererName() const;

 private:
  void CreateTargets();
  void DestroyTargets();

  struct Egl;
  std::unique_ptr<Egl> egl_;
  glm::ivec2 size_;
  int samples_;
  unsigned drawFbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  unsigned resolveFbo_ = 0, resolveRb_ = 0;  // only when multisampled
};

}  // namespace platform
