#include "platform/render/RenderModule.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderOverlay.h"

namespace platform {

namespace {
// Frames between sweeps of GPU meshes whose objects are all gone.
constexpr std::int64_t kReleaseInterval = 600;
}  // namespace

RenderModule::RenderModule(Engine& engine, std::unique_ptr<GlContext> context)
    : engine_(engine), context_(std::move(context)) {
  // The scene walks fill these every frame; room for a busy level up front keeps a pool that
  // grows in play (more bursts, more fragments) from growing them mid-level.
  cameras_.reserve(8);
  meshRenderers_.reserve(4096);
  effects_.reserve(512);
  context_->MakeCurrent();
  renderer_ = std::make_unique<Renderer>();
}

RenderModule::~RenderModule() {
  Shutdown();
}

// May run twice, as the destructor calls it too; a null renderer_ marks it done and also stops
// DrawFrame. The overlay releases its share while the context is current.
void RenderModule::Shutdown() {
  if (renderer_ == nullptr) return;
  context_->MakeCurrent();
  if (auto* overlay = engine_.GetModule<RenderOverlay>()) overlay->ReleaseContext(*context_);
  renderer_.reset();
}

void RenderModule::FixedStep(float /*dt*/) {
  if (interpolateBodies) poses_.Record(engine_);
}

void RenderModule::Render() {
  if (drawEachFrame) DrawFrame();
}

void RenderModule::DrawFrame() {
  if (renderer_ == nullptr) return;
  context_->MakeCurrent();
  const glm::ivec2 size = context_->size();
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);

  // One walk of the scenes finds what the frame draws.
  cameras_.clear();
  meshRenderers_.clear();
  effects_.clear();
  engine_.FindObjectsOfTypes(cameras_, meshRenderers_, effects_);
  const Camera* camera = Camera::SelectMain(cameras_);
  const Time::State& time = engine_.time();
  const float alpha = time.fixedDeltaTime > 0.0f
                          ? static_cast<float>((time.time - time.fixedTime) / time.fixedDeltaTime)
                          : 1.0f;
  FrameCamera view;
  if (camera != nullptr) {
    glm::mat4 cameraToWorld = glm::inverse(camera->worldToCameraMatrix());
    if (interpolateBodies && cameraBody)
      cameraToWorld = poses_.Correction(*cameraBody, alpha) * cameraToWorld;
    view.view = glm::inverse(cameraToWorld);
    view.projection = camera->projectionMatrix(aspect);
    view.position = glm::vec3(cameraToWorld[3]);
  } else {
    view.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
  }

  const auto* settings = engine_.FindObjectOfType<RenderSettings>();
  const RenderEnvironment environment = settings != nullptr && settings->isActiveAndEnabled()
                                            ? static_cast<const RenderEnvironment&>(*settings)
                                            : RenderEnvironment{};
  glm::vec3 sunDirection = environment.defaultLightDirection;
  glm::vec3 sunColor = environment.defaultLightColor;
  if (const auto* sun = engine_.FindObjectOfType<DirectionalLight>();
      sun != nullptr && sun->isActiveAndEnabled()) {
    sunDirection = sun->transform().forward();
    sunColor = sun->color * sun->intensity;
  }
  renderer_->Begin(view, environment, sunDirection, sunColor);

  if (camera != nullptr) {
    for (MeshRenderer* r : meshRenderers_) {
      if (!r->isActiveAndEnabled()) continue;
      const MeshFilter* filter = r->GetComponent<MeshFilter>();
      if (filter == nullptr || filter->mesh() == nullptr) continue;
      glm::mat4 model = r->transform().localToWorldMatrix();
      if (interpolateBodies) {
        if (const auto* body = r->gameObject().GetComponentInParent<Rigidbody>())
          model = poses_.Correction(*body, alpha) * model;
      }
      renderer_->DrawMesh(filter->mesh(), model, r->colors.data(), r->colors.size(),
                          r->doubleSided);
      if (r->castShadows) {
        const Bounds& local = filter->mesh()->bounds();
        const glm::vec3 centre(model * glm::vec4(local.center, 1.0f));
        const glm::mat3 m(model);
        const glm::mat3 absolute(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
        const glm::vec3 extents = absolute * local.extents;
        if (2.0f * glm::max(extents.x, extents.z) > maxShadowCasterSize) continue;
        const float bottom = centre.y - extents.y;
        SurfaceHit hit;
        const bool found = FindCasterSurface(*r, {centre.x, bottom - 0.02f, centre.z}, hit);
        const float surface = hit.point.y;
        // Bodies above the surface cast; the track itself, things sunk into it and flat marks
        // lying on it do not.
        const bool lyingFlat =
            2.0f * extents.y < minShadowCasterHeight && bottom - surface < minShadowCasterHeight;
        if (found && bottom >= surface - 0.05f && !lyingFlat) {
          const float lift = bottom - surface;
          const float radius = glm::max(extents.x, extents.z) * 1.1f / (1.0f + 0.15f * lift);
          renderer_->DrawBlobShadow({centre.x, surface + 0.01f, centre.z}, radius);
        }
      }
    }
    for (const ParticleEffect* e : effects_) {
      if (!e->isActiveAndEnabled() || !e->IsPlaying()) continue;
      // A burst: a bright core that swells and fades over the cycle, with a ring of sparks.
      const float t =
          e->duration > 0.0f ? glm::clamp(e->ElapsedTime() / e->duration, 0.0f, 1.0f) : 0.0f;
      const glm::vec3 centre = e->transform().position();
      glm::vec4 color = e->startColor;
      color.a *= 1.0f - t;
      const float size = e->startSize * (1.0f + 2.0f * t);
      // A covering effect fades into the ground it stands on, over a quarter of its size, rather
      // than being cut off by it; glows are brought in front of the surfaces near them.
      GroundPlane ground;
      SurfaceHit hit;
      if (!e->additive && FindSurface(centre, hit))
        ground = {hit.normal, glm::dot(hit.normal, hit.point), 0.25f * size};
      renderer_->DrawBillboard(centre, size, color, e->additive, ground);
      constexpr int kSparks = 6;
      for (int i = 0; i < kSparks; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSparks;
        const glm::vec3 offset(glm::cos(a), 0.6f + 0.4f * glm::sin(3.0f * a), glm::sin(a));
        renderer_->DrawBillboard(centre + offset * (e->startSize * 1.5f * t), e->startSize * 0.4f,
                                 color, e->additive, ground);
      }
    }
  }

  renderer_->End(context_->framebuffer(), size);
  if (auto* overlay = engine_.GetModule<RenderOverlay>()) overlay->DrawOverlay(*context_, size);
  context_->Present();
  if (++framesDrawn_ % kReleaseInterval == 0) renderer_->ReleaseUnusedMeshes();
}

bool RenderModule::FindSurface(const glm::vec3& from, SurfaceHit& hit) const {
  hit = {{from.x, shadowPlaneHeight, from.z}, {0.0f, 1.0f, 0.0f}};
  return !shadowSurfaces.find || shadowSurfaces.find(from, hit);
}

bool RenderModule::FindCasterSurface(MeshRenderer& caster, const glm::vec3& from,
                                     SurfaceHit& hit) const {
  if (!shadowSurfaces.changedBelow) return FindSurface(from, hit);
  MeshRenderer::ShadowSurface& kept = caster.shadowSurface_;
  const bool same = kept.known && kept.from == from;
  // Asked before the search, so the stamp stands for the world the search sees.
  if (shadowSurfaces.changedBelow(from, kept.stamp) || !same) {
    kept.found = FindSurface(from, hit);
    kept.from = from;
    kept.point = hit.point;
    kept.normal = hit.normal;
    kept.known = true;
  }
  hit = {kept.point, kept.normal};
  return kept.found;
}

void RenderModule::WritePng(const std::filesystem::path& path) {
  context_->ReadPixels(readback_);
  // Qualified because the member of the same name hides the free function.
  platform::WritePng(path, readback_);
}

SurfaceFinder PhysicsShadowSurface() {
  // From a little above the caster's bottom, so a body resting on the track finds the road's top
  // rather than the underside of the road collider it starts in; triggers cast nothing.
  static constexpr glm::vec3 kRise(0.0f, 0.15f, 0.0f);
  static constexpr float kDepth = 50.0f;
  SurfaceFinder finder;
  finder.find = [](const glm::vec3& from, SurfaceHit& surface) {
    PhysicsWorld* world = PhysicsWorld::TryGet();
    if (world == nullptr) return true;  // the plane it was given
    RaycastHit hit;
    if (!world->Raycast(from + kRise, {0, -1, 0}, hit, kDepth, kAllLayers, QueryTriggers::Ignore))
      return false;
    surface.point = hit.point;
    surface.normal = hit.normal;
    return true;
  };
  finder.changedBelow = [](const glm::vec3& from, std::uint64_t& stamp) {
    PhysicsWorld* world = PhysicsWorld::TryGet();
    if (world == nullptr) return true;
    const glm::vec3 top = from + kRise;
    const bool changed = world->SolidsChangedSince(stamp, top - glm::vec3(0.0f, kDepth, 0.0f), top);
    stamp = world->solidChangeCount();
    return changed;
  };
  return finder;
}

void CaptureImage(Engine& engine, glm::ivec2 size, Image& out) {
  if (auto* module = engine.GetModule<RenderModule>()) {
    // The module's context stays at this size afterwards.
    module->context().Resize(size);
    module->DrawFrame();
    module->ReadPixels(out);
    return;
  }
  // Its settings are the defaults, with no surface finder, so blob shadows fall on y = 0.
  RenderModule temporary(engine, std::make_unique<EglOffscreenContext>(size));
  temporary.DrawFrame();
  temporary.ReadPixels(out);
}

double TimeDraws(RenderModule& renderer, int count, double gameTime, glm::ivec2 size) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(std::max(count, 1)));
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    renderer.DrawFrame();
    glFinish();
    // A browser's finish may return before its GPU process has drawn; reading a pixel waits.
    std::array<std::uint8_t, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  if (ms.empty()) return 0.0;
  const auto middle = ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2);
  std::nth_element(ms.begin(), middle, ms.end());
  log::Info("Drew the frame at {:.2f} s {} times at {}x{}: {:.2f} ms each (median), {} draw calls",
            gameTime, count, size.x, size.y, *middle, renderer.stats().drawCalls);
  return *middle;
}

void CaptureFrame(Engine& engine, const std::filesystem::path& path, int width, int height) {
  Image image;
  CaptureImage(engine, {width, height}, image);
  WritePng(path, image);
}

}  // namespace platform
