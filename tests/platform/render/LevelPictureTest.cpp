// Pixel tests on the game's own levels: the autopilot rides a level from assets/ in this process
// and the frame is rendered off-screen, then checked against where the main camera says things
// are.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/player/RocketEvents.h"
#include "platform/core/Transform.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PoseRig.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderModule.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace platform {
namespace {

constexpr glm::ivec2 kSize(180, 320);

// A coverage mask of the picture, rows top first.
struct Mask {
  int width = kSize.x, height = kSize.y;
  std::vector<std::uint8_t> on = std::vector<std::uint8_t>(kSize.x * kSize.y, 0);

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x] != 0;
  }
  void Set(int x, int y) { on[y * width + x] = 1; }
  int Count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }
  // Whether any pixel within `r` of (x, y) is on.
  bool Near(int x, int y, int r) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (At(x + dx, y + dy)) return true;
    return false;
  }
};

// Pixels whose colour differs between two pictures of the same size.
Mask Changed(const Image& a, const Image& b) {
  Mask m;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const glm::ivec4 d = glm::abs(glm::ivec4(a.At(x, y)) - glm::ivec4(b.At(x, y)));
      if (std::max({d.r, d.g, d.b}) > 2) m.Set(x, y);
    }
  return m;
}

// Fills the pixels whose centres the triangle covers; `p` in pixels, y down.
void Fill(Mask& m, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::abs(area) < 1e-9f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(m.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(m.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
      if ((w0 >= 0 && w1 >= 0 && w2 >= 0) || (w0 <= 0 && w1 <= 0 && w2 <= 0)) m.Set(x, y);
    }
}

// What the camera says a mesh covers: its triangles clipped to the part in front of the near
// plane and nearer than `maxDistance` metres, projected and filled on the CPU.
void Rasterize(Mask& m, const Camera& camera, const Mesh& mesh, const glm::mat4& localToWorld,
               float maxDistance) {
  const float aspect = static_cast<float>(m.width) / static_cast<float>(m.height);
  const glm::mat4 toCamera = camera.worldToCameraMatrix() * localToWorld;
  const glm::mat4 projection = camera.projectionMatrix(aspect);
  const float nearPlane = camera.nearClipPlane + 1e-3f;
  const float farPlane = std::min(camera.farClipPlane, maxDistance);
  auto toPixel = [&](const glm::vec3& v) {
    const glm::vec4 clip = projection * glm::vec4(v, 1.0f);
    return glm::vec2((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(m.width),
                     (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(m.height));
  };
  // Keeps the part of a polygon where sign · (z − plane) ≥ 0.
  auto clip = [](const std::vector<glm::vec3>& in, float plane, float sign) {
    std::vector<glm::vec3> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
      const glm::vec3& p = in[i];
      const glm::vec3& q = in[(i + 1) % in.size()];
      const float dp = sign * (p.z - plane), dq = sign * (q.z - plane);
      if (dp >= 0) out.push_back(p);
      if ((dp >= 0) != (dq >= 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
    }
    return out;
  };
  const auto& v = mesh.vertices();
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      std::vector<glm::vec3> polygon;
      for (int k = 0; k < 3; ++k)
        polygon.push_back(
            glm::vec3(toCamera * glm::vec4(v[static_cast<std::size_t>(t[i + k])], 1)));
      polygon = clip(clip(polygon, nearPlane, 1.0f), farPlane, -1.0f);
      for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
        Fill(m, toPixel(polygon[0]), toPixel(polygon[k]), toPixel(polygon[k + 1]));
    }
  }
}

// The autopilot riding a real level, with an off-screen renderer of one sample a pixel added
// when a test wants pictures.
class LevelPictureTest : public ::testing::Test {
 protected:
  // Plays from the level at `levelIndex` (of the saved progress) until `seconds` after it started.
  void Ride(int levelIndex, double seconds) {
    world = std::make_unique<vantor::testing::GameWorld>(VANTOR_ASSETS, nullptr, 1, levelIndex);
    double started = -1.0;
    tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(
        this, [&](int) { started = world->engine.time().time; });
    while (started < 0.0 || world->engine.time().time < started + seconds) {
      world->Frame();
      ASSERT_LT(world->engine.time().time, 120.0) << "the level never started";
    }
    tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Unsubscribe(this);
  }

  // Adds the renderer; false when this machine has no off-screen GL.
  bool AddRenderer() {
    auto context = testing::TryOffscreen(kSize, 1, whyNot);
    if (context == nullptr) return false;
    module = &world->engine.AddModule<RenderModule>(world->engine, std::move(context));
    module->shadowSurfaces = PhysicsShadowSurface();
    // Two steps recorded, so bodies are drawn between them.
    for (int i = 0; i < 3; ++i)
      world->Frame();
    camera = Camera::SelectMain(Cameras());
    return camera != nullptr;
  }

  std::vector<Camera*> Cameras() {
    std::vector<Camera*> cameras;
    world->engine.FindObjectsOfType(cameras);
    return cameras;
  }

  Image Capture() {
    Image image;
    CaptureImage(world->engine, kSize, image);
    return image;
  }

  // The pixel a world point lands on (y down), and its distance in front of the camera.
  glm::vec3 Pixel(const glm::vec3& world) const {
    const float aspect = static_cast<float>(kSize.x) / static_cast<float>(kSize.y);
    const glm::vec3 v = camera->WorldToViewportPoint(world, aspect);
    return {v.x * kSize.x, (1.0f - v.y) * kSize.y, v.z};
  }

  Transform& Rider() const {
    auto* player = dynamic_cast<Component*>(tarvo::Commons::Player::PlayerEntity::Current());
    EXPECT_NE(nullptr, player);
    return player->transform();
  }

  std::vector<MeshRenderer*> RenderersNamed(const std::string& name) {
    std::vector<MeshRenderer*> all, named;
    world->engine.FindObjectsOfType(all);
    for (MeshRenderer* r : all)
      if (r->gameObject().name() == name && r->isActiveAndEnabled()) named.push_back(r);
    return named;
  }

  static bool IsMagenta(glm::u8vec4 c) { return c.r > 120 && c.b > 120 && c.g < 50; }

  std::unique_ptr<vantor::testing::GameWorld> world;
  RenderModule* module = nullptr;
  const Camera* camera = nullptr;
  std::string whyNot;
};

#define VANTOR_ADD_RENDERER() \
  if (!AddRenderer()) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << whyNot

TEST_F(LevelPictureTest, TheTrackIsDrawnUnderTheRiderWhereTheCameraSays) {
  // Early in the ride, before the first stones come alongside the rider.
  Ride(0, 1.5);
  VANTOR_ADD_RENDERER();
  const auto roads = RenderersNamed("Road");
  ASSERT_FALSE(roads.empty()) << "the level's road";
  const Image shown = Capture();
  for (MeshRenderer* r : roads)
    r->SetEnabled(false);
  const Image hidden = Capture();
  for (MeshRenderer* r : roads)
    r->SetEnabled(true);
  const Mask drawn = Changed(shown, hidden);

  // Fog fades the far road into the sky, so coverage is asked of the near part only.
  Mask near, anywhere;
  for (MeshRenderer* r : roads) {
    const Mesh& mesh = *r->GetComponent<MeshFilter>()->mesh();
    Rasterize(near, *camera, mesh, r->transform().localToWorldMatrix(), 100.0f);
    Rasterize(anywhere, *camera, mesh, r->transform().localToWorldMatrix(), 1e6f);
  }
  ASSERT_GT(near.Count(), kSize.x * kSize.y / 5) << "the road fills much of the view";
  int covered = 0, stray = 0;
  for (int y = 0; y < kSize.y; ++y)
    for (int x = 0; x < kSize.x; ++x) {
      if (near.At(x, y) && drawn.At(x, y)) ++covered;
      if (drawn.At(x, y) && !anywhere.Near(x, y, 1)) ++stray;
    }
  // What is on the road (the rider, stones, shadows) hides some of it.
  EXPECT_GT(covered, near.Count() * 85 / 100) << covered << " of " << near.Count();
  EXPECT_LT(stray, drawn.Count() / 100) << "road pixels where the camera sees no road";

  // Right under and ahead of the rider: road. On the rider's body: the rider, drawn over it.
  const Transform& rider = Rider();
  for (const glm::vec3& offset : {glm::vec3(0, 0, 1.2f), glm::vec3(0.9f, 0, 0.4f),
                                  glm::vec3(-0.9f, 0, 0.4f), glm::vec3(0, 0, 3.0f)}) {
    const glm::vec3 p = Pixel(rider.position() + rider.rotation() * offset);
    EXPECT_TRUE(drawn.At(static_cast<int>(p.x), static_cast<int>(p.y)))
        << "road at " << offset.x << ", " << offset.z << " from the rider";
  }
  const glm::vec3 chest = Pixel(rider.position() + glm::vec3(0, 0.95f, 0));
  EXPECT_FALSE(drawn.At(static_cast<int>(chest.x), static_cast<int>(chest.y)));
}

TEST_F(LevelPictureTest, AnObjectOfAGivenColourAppearsWhereItsWorldPositionProjects) {
  Ride(0, 1.0);
  VANTOR_ADD_RENDERER();
  // The obstacles of the level nearest in front of the camera but not too near, each painted
  // magenta in turn.
  std::vector<MeshRenderer*> all;
  world->engine.FindObjectsOfType(all);
  struct Candidate {
    GameObject* root;
    glm::vec3 centre;
  };
  std::vector<Candidate> candidates;
  for (MeshRenderer* r : all) {
    if (r->gameObject().name() == "Road" || !r->isActiveAndEnabled()) continue;
    const Rigidbody* body = r->gameObject().GetComponentInParent<Rigidbody>();
    if (body == nullptr || body->gameObject().scene().name().rfind("Level_", 0) != 0) continue;
    GameObject* root = &body->gameObject();
    if (std::any_of(candidates.begin(), candidates.end(),
                    [&](const Candidate& c) { return c.root == root; }))
      continue;
    // The middle of what it draws.
    glm::vec3 low(1e9f), high(-1e9f);
    for (MeshRenderer* part : all) {
      if (!part->isActiveAndEnabled() || !part->transform().IsChildOf(root->transform())) continue;
      const Bounds& b = part->GetComponent<MeshFilter>()->mesh()->bounds();
      const glm::mat4 m = part->transform().localToWorldMatrix();
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner(k & 1 ? b.max().x : b.min().x, k & 2 ? b.max().y : b.min().y,
                               k & 4 ? b.max().z : b.min().z);
        const glm::vec3 w(m * glm::vec4(corner, 1.0f));
        low = glm::min(low, w);
        high = glm::max(high, w);
      }
    }
    const glm::vec3 centre = (low + high) * 0.5f;
    const glm::vec3 p = Pixel(centre);
    if (p.z > 8.0f && p.z < 40.0f && p.x > 20 && p.x < kSize.x - 20 && p.y > 20 &&
        p.y < kSize.y - 20)
      candidates.push_back({root, centre});
  }
  ASSERT_GE(candidates.size(), 2u) << "obstacles ahead of the rider";
  candidates.resize(std::min<std::size_t>(candidates.size(), 4));
  for (const Candidate& c : candidates) {
    std::vector<MeshRenderer*> parts;
    for (MeshRenderer* r : all)
      if (r->isActiveAndEnabled() && r->transform().IsChildOf(c.root->transform()))
        parts.push_back(r);
    std::vector<std::vector<glm::vec4>> colours;
    for (MeshRenderer* r : parts) {
      colours.push_back(r->colors);
      r->colors = {glm::vec4(1, 0, 1, 1)};
    }
    const Image image = Capture();
    for (std::size_t i = 0; i < parts.size(); ++i)
      parts[i]->colors = colours[i];

    glm::dvec2 sum(0.0);
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (IsMagenta(image.At(x, y))) {
          sum += glm::dvec2(x + 0.5, y + 0.5);
          ++n;
        }
    const glm::vec3 p = Pixel(c.centre);
    ASSERT_GT(n, 4) << c.root->name() << " is seen in its colour";
    const glm::vec2 centroid(sum / static_cast<double>(n));
    // The obstacles stand on the track: their drawn middle is near their projected middle.
    EXPECT_NEAR(p.x, centroid.x, 6.0f) << c.root->name();
    EXPECT_NEAR(p.y, centroid.y, 10.0f) << c.root->name();
    EXPECT_EQ(0, IsMagenta(Capture().At(static_cast<int>(p.x), static_cast<int>(p.y))))
        << "its own colours are back";
  }
}

TEST_F(LevelPictureTest, NothingBehindTheCameraIsDrawn) {
  Ride(0, 2.0);
  VANTOR_ADD_RENDERER();
  // Boxes placed in the camera's own frame: behind it (some of them reaching up to just behind
  // it), beside it out of view, and one in front to show the boxes can be seen at all.
  const Transform& view = camera->transform();
  Scene& scene = Rider().gameObject().scene();
  auto place = [&](const glm::vec3& local, float size) -> GameObject& {
    GameObject& go = world->engine.CreateGameObject("Marker", &scene);
    go.transform().SetPosition(view.position() + view.rotation() * local);
    go.transform().SetRotation(view.rotation());
    go.AddComponent<MeshFilter>().SetMesh(
        primitives::Shared(PrimitiveShape::Box, glm::vec3(size), 0.0f));
    auto& r = go.AddComponent<MeshRenderer>();
    r.colors = {glm::vec4(1, 0, 1, 1)};
    r.castShadows = false;
    return go;
  };
  auto magenta = [&] {
    const Image image = Capture();
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        n += IsMagenta(image.At(x, y)) ? 1 : 0;
    return n;
  };
  const int before = magenta();
  for (const glm::vec3& local :
       {glm::vec3(0, 0, -3), glm::vec3(0, -2, -1.3f), glm::vec3(2, 1, -8), glm::vec3(0, 0, -40)})
    place(local, 2.0f);
  EXPECT_EQ(before, magenta()) << "behind the camera";
  GameObject& front = place({0, -1.5f, 6}, 1.0f);
  EXPECT_GT(magenta(), before + 100) << "the same box in front";
  world->engine.DestroyImmediate(front);
}

TEST_F(LevelPictureTest, TheRidersPoseFollowsItsAnimatorState) {
  // Level_2: the rider stands, runs, collects rockets and surfs them, and celebrates at the end.
  world = std::make_unique<vantor::testing::GameWorld>(VANTOR_ASSETS, nullptr, 1, 1);
  const PoseRig* rig = nullptr;
  const Transform* board = nullptr;
  std::vector<std::string> shown;
  std::vector<bool> boardAtTheEnd;  // whether the board showed in the last frame of each state
  bool boardNow = false;
  while (world->engine.time().time < 40.0 && world->results.empty()) {
    world->Frame();
    if (rig == nullptr) {
      rig = world->engine.FindObjectOfType<PoseRig>();
      if (rig == nullptr) continue;
      for (const PosedPart& part : rig->parts)
        if (part.target && part.target->gameObject().name() == "Board") board = part.target.Get();
    }
    if (shown.empty() || shown.back() != rig->shownState()) {
      if (!shown.empty()) boardAtTheEnd.push_back(boardNow);
      shown.push_back(rig->shownState());
    }
    boardNow = board != nullptr && board->localScale().x > 0.0f;
  }
  ASSERT_NE(nullptr, board) << "the rider's rig poses its board";
  ASSERT_GE(boardAtTheEnd.size(), 3u);
  EXPECT_EQ("Idle", shown[0]);
  EXPECT_EQ("Running", shown[1]);
  EXPECT_TRUE(shown[2] == "Surfing" || shown[2] == "SurfingUnbalanced") << shown[2];
  EXPECT_FALSE(boardAtTheEnd[0]) << "no board while standing";
  EXPECT_FALSE(boardAtTheEnd[1]) << "none while running";
  EXPECT_TRUE(boardAtTheEnd[2]) << "a board on the rockets";
  EXPECT_EQ("Celebrating", shown.back()) << "the level ends with a celebration";
}

TEST_F(LevelPictureTest, AParticleBurstBrightensThePixelsAroundAHit) {
  // Level_2's stack of rockets runs into its obstacles: the autopilot plays until the first hit.
  world = std::make_unique<vantor::testing::GameWorld>(VANTOR_ASSETS, nullptr, 1, 1);
  int hits = 0;
  tarvo::Vantor::Gameplay::RocketEvents::OnRocketHit.Subscribe(
      this, [&](tarvo::Vantor::Gameplay::DamageableType) { ++hits; });
  while (hits == 0) {
    world->Frame();
    ASSERT_LT(world->engine.time().time, 90.0) << "no rocket hit anything";
  }
  tarvo::Vantor::Gameplay::RocketEvents::OnRocketHit.Unsubscribe(this);
  VANTOR_ADD_RENDERER();
  std::vector<ParticleEffect*> effects;
  world->engine.FindObjectsOfType(effects);
  ParticleEffect* burst = nullptr;
  for (ParticleEffect* e : effects)
    if (e->isActiveAndEnabled() && e->IsPlaying() && e->gameObject().name() == "RocketHit")
      burst = e;
  ASSERT_NE(nullptr, burst) << "the hit plays its burst";
  const glm::vec3 at = Pixel(burst->transform().position());
  ASSERT_GT(at.z, 1.0f) << "the hit is in front of the camera";

  // The burst alone against the same frame without it; other effects (an explosion the hit set
  // off, the trails of stacked rockets) are left out of both.
  std::vector<ParticleEffect*> others;
  for (ParticleEffect* e : effects)
    if (e != burst && e->isActiveAndEnabled()) others.push_back(e);
  for (ParticleEffect* e : others)
    e->SetEnabled(false);
  const Image lit = Capture();
  burst->SetEnabled(false);
  const Image dark = Capture();
  burst->SetEnabled(true);
  for (ParticleEffect* e : others)
    e->SetEnabled(true);

  // Within a quarter of the burst's size of its centre, the glow is at least half strength:
  // every pixel not already near white gets clearly brighter. Early in its cycle the burst and its
  // sparks stay within a few times that of its centre; farther out nothing changes.
  const float pixelsPerMetre = static_cast<float>(kSize.y) * 0.5f /
                               std::tan(glm::radians(camera->fieldOfView) * 0.5f) / at.z;
  const int core = std::max(2, static_cast<int>(burst->startSize * 0.25f * pixelsPerMetre));
  int unsaturated = 0, brighter = 0, farChanged = 0;
  for (int y = 0; y < kSize.y; ++y)
    for (int x = 0; x < kSize.x; ++x) {
      const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(at));
      const glm::ivec4 a(lit.At(x, y)), b(dark.At(x, y));
      if (d <= static_cast<float>(core)) {
        EXPECT_TRUE(a.r >= b.r && a.g >= b.g && a.b >= b.b) << "a glow only adds light";
        if (std::max({b.r, b.g, b.b}) < 235) {
          ++unsaturated;
          if (a.r + a.g + a.b > b.r + b.g + b.b + 40) ++brighter;
        }
      }
      if (d > 8.0f * static_cast<float>(core) && a != b) ++farChanged;
    }
  ASSERT_GT(unsaturated, 10) << "the burst is seen against something not white";
  EXPECT_GT(brighter, unsaturated * 9 / 10) << brighter << " of " << unsaturated;
  EXPECT_EQ(0, farChanged);
}

TEST_F(LevelPictureTest, ABarrelsExplosionShowsNoStraightEdge) {
  // Level_7: a rocket into a barrel sets off the chain beside it. The fire dome and its cloud
  // stand on the road; where their quads meet it they fade out instead of ending in a line.
  world = std::make_unique<vantor::testing::GameWorld>(VANTOR_ASSETS, nullptr, 1, 6);
  auto blasts = [&] {
    std::vector<ParticleEffect*> effects, playing;
    world->engine.FindObjectsOfType(effects);
    for (ParticleEffect* e : effects)
      if (e->isActiveAndEnabled() && e->IsPlaying() && e->gameObject().name() == "TNTExplosion")
        playing.push_back(e);
    return playing;
  };
  while (blasts().empty() || blasts().front()->ElapsedTime() < 0.15f) {
    world->Frame();
    ASSERT_LT(world->engine.time().time, 120.0) << "no barrel went off";
  }
  VANTOR_ADD_RENDERER();
  const std::vector<ParticleEffect*> fire = blasts();
  ASSERT_GT(Pixel(fire.front()->transform().position()).z, 1.0f) << "in front of the camera";
  const Image with = Capture();
  for (ParticleEffect* e : fire)
    e->SetEnabled(false);
  const Image without = Capture();
  for (ParticleEffect* e : fire)
    e->SetEnabled(true);
  ASSERT_GT(Changed(with, without).Count(), 200) << "the explosion is seen";
  EXPECT_LT(testing::LongestStraightEdge(with, without, 32), 6);
}

}  // namespace
}  // namespace platform
