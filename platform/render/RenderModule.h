#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/GlContext.h"
#include "platform/render/Image.h"
#include "platform/render/PoseInterpolator.h"
#include "platform/render/Renderer.h"

namespace platform {

class Camera;
class MeshRenderer;
class ParticleEffect;
class Rigidbody;

// The surface found straight below a point (world).
struct SurfaceHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit
};

// Where blob shadows and covering effects meet what lies below them.
struct SurfaceFinder {
  // Sets where the surface straight below a world point was hit and its normal and returns true,
  // or returns false when there is none. Called for casters and covering effects each frame, so
  // it must not allocate.
  std::function<bool(const glm::vec3& from, SurfaceHit& hit)> find;
  // Optional: whether what `find` answers for `from` may differ from its answer when `stamp` was
  // taken, setting `stamp` to now. With it a caster that stands still asks `find` again only
  // when something changed below it.
  std::function<bool(const glm::vec3& from, std::uint64_t& stamp)> changedBelow;
};

// Draws the loaded scenes in the frame's render step: every enabled MeshRenderer with a mesh,
// from the main camera, lit by the first DirectionalLight, under the first RenderSettings (or
// the defaults), with blob shadows under shadow casters and glows for playing particle effects.
// A scene without a camera shows only the sky.
class RenderModule final : public EngineModule {
 public:
  RenderModule(Engine& engine, std::unique_ptr<GlContext> context);
  ~RenderModule() override;

  // Records the bodies' poses; add the module after the physics world so it sees them stepped.
  void FixedStep(float dt) override;
  void Render() override;
  void Shutdown() override;

  // Draws the current state of the scenes now and presents it.
  void DrawFrame();
  GlContext& context() { return *context_; }
  const RenderStats& stats() const { return renderer_->stats(); }
  // The last presented frame.
  void ReadPixels(Image& out) { context_->ReadPixels(out); }
  // Writes the last presented frame; throws std::runtime_error when the file cannot be written.
  void WritePng(const std::filesystem::path& path);

  // The surface below a point: a blob shadow falls on it from the point just under a caster's
  // bounds (none when there is no surface), and a covering effect (a particle effect with
  // `additive` off) fades out where it meets it. Unset: the surface is the plane
  // y = shadowPlaneHeight.
  SurfaceFinder shadowSurfaces;
  float shadowPlaneHeight = 0.0f;  // world y, metres
  // Off: the frame's render step draws nothing, and the owner calls DrawFrame when it wants a
  // picture (a run faster than the screen draws only its last frame of each screen refresh).
  bool drawEachFrame = true;
  // Objects under a Rigidbody are drawn at poses interpolated between the last two fixed steps
  // (one step behind), so bodies moved per step look smooth at any frame rate.
  bool interpolateBodies = true;
  // The body the camera follows, if any: the camera gets the same interpolation, so the body
  // does not shake against the view.
  Ref<Rigidbody> cameraBody;
  // Casters wider than this (metres, across x or z) cast no blob: a blob suits props and
  // characters, not platforms.
  float maxShadowCasterSize = 6.0f;
  // Casters flatter than this (metres, along y) lying within this of the surface cast no blob:
  // a mark on the road, such as a finish line, has no shadow of its own.
  float minShadowCasterHeight = 0.05f;

 private:
  Engine& engine_;
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> meshRenderers_;
  std::vector<ParticleEffect*> effects_;
  // The surface under `from`, or the plane y = shadowPlaneHeight without a finder.
  bool FindSurface(const glm::vec3& from, SurfaceHit& hit) const;
  // The same for a shadow caster, kept on it while nothing changes below it.
  bool FindCasterSurface(MeshRenderer& caster, const glm::vec3& from, SurfaceHit& hit) const;

  PoseInterpolator poses_;
  Image readback_;
  std::int64_t framesDrawn_ = 0;
};

// Renders the engine's scenes as they are now into an off-screen `size` picture (EGL, no
// display needed; Mesa's software renderer when there is no GPU). Uses the engine's
// RenderModule when it has one (resizing its target), else a temporary off-screen renderer.
// Throws GlUnavailable when no off-screen context can be made.
void CaptureImage(Engine& engine, glm::ivec2 size, Image& out);
// Shadow surfaces found by ray casting straight down through the engine's physics world (all
// layers, solid colliders only, from 0.15 m above the caster's bottom, up to 50 m), asked again
// for a caster only when the world's solids changed in its column; without a world shadows stay
// on the plane y = shadowPlaneHeight.
SurfaceFinder PhysicsShadowSurface();

// Draws the renderer's frame as the engine is now `count` times, each to its end (glFinish and a
// pixel read back), and returns the median time of one in milliseconds. Both builds log it in one
// line, written here only, since the browser bench reads the same line from each.
double TimeDraws(RenderModule& renderer, int count, double gameTime, glm::ivec2 size);

// The same as CaptureImage, written as a PNG file; throws std::runtime_error when it cannot be
// written.
void CaptureFrame(Engine& engine, const std::filesystem::path& path, int width, int height);

}  // namespace platform
