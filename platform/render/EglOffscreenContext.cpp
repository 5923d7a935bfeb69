/*
 * Brings up an OpenGL ES 3 context without a window and gives it renderbuffers to draw into. The
 * constructor opens the display, creates the context and makes it current, and only then asks GL
 * for its sample limit and builds the targets. A frame is drawn into drawFbo_; Present resolves it
 * into resolveFbo_ when multisampled, and ReadPixels reads that resolved copy, so Present has to
 * come first. The contexts share one display, and liveContexts counts them.
 */
#include "platform/render/EglOffscreenContext.h"

#include <algorithm>
#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

namespace platform {

// Defined here so that the header needs no EGL types. The initial values mean not made yet, which
// the constructor's cleanup tests for.
struct EglOffscreenContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// The surfaceless display is one per process and eglTerminate would end every context on it,
// so it is terminated only when the first context fails to come up. Once initialised it stays
// so until the process ends, which also keeps the driver loaded for the next context.
int liveContexts = 0;

EGLDisplay OpenSurfacelessDisplay() {
  // Asking with no display returns the client extensions, the only ones that can be queried before
  // a display exists.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr)
    throw GlUnavailable("EGL has no surfaceless platform (Mesa's EGL is not installed)");
  // An extension function, so its address is fetched at run time instead of being linked.
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) throw GlUnavailable("EGL has no eglGetPlatformDisplayEXT");
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) throw GlUnavailable("no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  // EGL allows initialising a display that already is, so later contexts take this same path.
  if (eglInitialize(display, &major, &minor) == EGL_FALSE)
    throw GlUnavailable("the surfaceless EGL display does not initialise");
  return display;
}

}  // namespace

// Size and sample count are raised to at least 1, so a request for 0 × 0 gives a 1 × 1 target.
EglOffscreenContext::EglOffscreenContext(glm::ivec2 size, int samples)
    : egl_(std::make_unique<Egl>()),
      size_(glm::max(size, glm::ivec2(1))),
      samples_(std::max(samples, 1)) {
  // Stays outside the try block: if it throws, no context has been counted and there is nothing to
  // undo.
  egl_->display = OpenSurfacelessDisplay();
  ++liveContexts;
  try {
    if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) throw GlUnavailable("EGL has no GLES API");
    // Drawing goes to framebuffer objects, so any configuration does; surfaceless Mesa may
    // offer none and take a context without one instead.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0;
    if (eglChooseConfig(egl_->display, configAttributes, &config, 1, &count) == EGL_FALSE ||
        count == 0) {
      // These are the display's own extensions, unlike the client list read while opening it.
      const char* extensions = eglQueryString(egl_->display, EGL_EXTENSIONS);
      if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_no_config_context") == nullptr)
        throw GlUnavailable("EGL offers no OpenGL ES 3 configuration");
      config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl_->context == EGL_NO_CONTEXT) throw GlUnavailable("no OpenGL ES 3 context");
    MakeCurrent();
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request for 8 samples on a driver that allows 4 becomes 4. The query needs a current
    // context, hence its place after MakeCurrent.
    samples_ = std::min(samples_, std::max(maxSamples, 1));
    CreateTargets();
  } catch (...) {
    if (egl_->context != EGL_NO_CONTEXT) {
      // Unbinds first, because EGL puts off destroying a context for as long as it is current.
      eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(egl_->display, egl_->context);
    }
    // While another context lives the count stays above 0 and the shared display is kept.
    if (--liveContexts == 0) eglTerminate(egl_->display);
    throw;
  }
}

EglOffscreenContext::~EglOffscreenContext() {
  // GL deletes names in whichever context is current, so this one must be bound before its targets
  // go.
  MakeCurrent();
  DestroyTargets();
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(egl_->display, egl_->context);
  --liveContexts;
  eglReleaseThread();
}

void EglOffscreenContext::MakeCurrent() {
  if (eglGetCurrentContext() == egl_->context) return;
  if (eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) == EGL_FALSE)
    throw GlUnavailable("the off-screen context cannot be made current");
}

void EglOffscreenContext::Resize(glm::ivec2 size) {
  // Clamped before the comparison, so asking for 0 × 0 on a 1 × 1 target changes nothing.
  size = glm::max(size, glm::ivec2(1));
  if (size == size_) return;
  MakeCurrent();
  DestroyTargets();
  // Must be set before CreateTargets, which takes its dimensions from here. The old pixels are not
  // carried over.
  size_ = size;
  CreateTargets();
}

unsigned EglOffscreenContext::framebuffer() const {
  return drawFbo_;
}

// Needs the context current and the old targets already deleted, since it overwrites their
// handles.
void EglOffscreenContext::CreateTargets() {
  auto makeBuffer = [&](GLenum format, int samples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size_.x, size_.y);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, size_.x, size_.y);
    return rb;
  };
  colorRb_ = makeBuffer(GL_RGBA8, samples_);
  depthRb_ = makeBuffer(GL_DEPTH_COMPONENT24, samples_);
  glGenFramebuffers(1, &drawFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw GlUnavailable("the off-screen framebuffer is incomplete");
  // glReadPixels cannot read a multisampled framebuffer, so a single-sampled one receives the
  // resolved colour. It has no depth because only colour is resolved.
  if (samples_ > 1) {
    resolveRb_ = makeBuffer(GL_RGBA8, 1);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw GlUnavailable("the off-screen resolve framebuffer is incomplete");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
}

// GL ignores the name 0 when deleting, so this also works without resolve targets. Zeroing the
// handles afterwards keeps a second call harmless.
void EglOffscreenContext::DestroyTargets() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &drawFbo_);
  glDeleteFramebuffers(1, &resolveFbo_);
  glDeleteRenderbuffers(1, &colorRb_);
  glDeleteRenderbuffers(1, &depthRb_);
  glDeleteRenderbuffers(1, &resolveRb_);
  drawFbo_ = resolveFbo_ = colorRb_ = depthRb_ = resolveRb_ = 0;
}

void EglOffscreenContext::Present() {
  MakeCurrent();
  if (samples_ > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A multisample resolve in ES 3 cannot scale or shift, so both rectangles are the same.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Puts the draw framebuffer back for the next frame.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  }
  glFinish();
}

// Rows are swapped in pairs from the outside in: at height 5, rows 0 and 4 swap, then 1 and 3, and
// row 2 stays.
void EglOffscreenContext::ReadPixels(Image& out) {
  MakeCurrent();
  out.width = size_.x;
  out.height = size_.y;
  const std::size_t row = static_cast<std::size_t>(size_.x) * 4;
  out.rgba.resize(row * size_.y);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, samples_ > 1 ? resolveFbo_ : drawFbo_);
  // The image has no padding between rows; an alignment of 8 left set elsewhere would stretch a
  // 3-pixel row from 12 to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  // GL's rows run bottom up.
  for (int y = 0; y < size_.y / 2; ++y)
    std::swap_ranges(out.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     out.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     out.rgba.begin() + static_cast<std::ptrdiff_t>((size_.y - 1 - y) * row));
}

std::string EglOffscreenContext::rendererName() const {
  // Asks whichever context is current and does not bind this one; a null answer becomes an empty
  // string.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name == nullptr ? std::string() : std::string(name);
}

}  // namespace platform
