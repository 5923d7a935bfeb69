#include "platform/render/RenderModule.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/MathUtil.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

// Vertical field of view in degrees. The camera and Project both use it, and predicted pixels are
// right only while they agree.
constexpr float kFov = 60.0f;

// A scene with a camera at the origin looking along +z and an off-screen renderer.
class RenderModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_REQUIRE_OFFSCREEN(context, glm::ivec2(160, 120), 4);
    // The module takes over the context, so the local variable must not be used after this.
    module = &engine.AddModule<RenderModule>(engine, std::move(context));
    camera = &engine.CreateGameObject("Camera", &scene).AddComponent<Camera>();
    camera->gameObject().SetTag("MainCamera");
    camera->fieldOfView = kFov;
  }

  MeshRenderer& AddShape(PrimitiveShape shape, const glm::vec3& position, const glm::vec4& color,
                         const glm::vec3& size = glm::vec3(1.0f)) {
    GameObject& go = engine.CreateGameObject("Shape", &scene);
    go.transform().SetPosition(position);
    // Shared hands out one mesh per shape and dimensions, which the batch and upload counts in the
    // tests below depend on.
    go.AddComponent<MeshFilter>().SetMesh(primitives::Shared(shape, size, 0.1f));
    auto& r = go.AddComponent<MeshRenderer>();
    r.colors = {color};
    return r;
  }

  Image Capture(glm::ivec2 size) {
    Image image;
    CaptureImage(engine, size, image);
    return image;
  }

  // Pixel where a point in the camera's frame lands, by the pinhole model.
  static glm::ivec2 Project(const glm::vec3& p, glm::ivec2 size) {
    // Holds only for a camera at the origin without rotation, and for points with z above 0. For
    // example {3, 0, 10} at 160 by 120: t is 0.577 and aspect 1.333, so nx is 0.39 and the pixel
    // is 111, 60. Tests that turn the camera use WorldToViewportPoint instead.
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const float t = std::tan(glm::radians(kFov) * 0.5f);
    const float nx = p.x / (p.z * t * aspect), ny = p.y / (p.z * t);
    return {static_cast<int>((nx * 0.5f + 0.5f) * static_cast<float>(size.x)),
            static_cast<int>((0.5f - ny * 0.5f) * static_cast<float>(size.y))};
  }

  // The bounds leave room for shading, while white, grey and blue fail on the green or blue limit.
  static bool IsRed(glm::u8vec4 c) { return c.r > 120 && c.g < 60 && c.b < 60; }

  static int CountRed(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        n += IsRed(image.At(x, y)) ? 1 : 0;
    return n;
  }

  // Mean position of the red pixels, 0…1 across and down the picture.
  static glm::vec2 RedCentre(const Image& image) {
    glm::dvec2 sum(0.0);
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (IsRed(image.At(x, y))) {
          // The half moves from a pixel's corner to its centre, so pictures of different sizes
          // give comparable positions.
          sum += glm::dvec2(x + 0.5, y + 0.5);
          ++n;
        }
    // Avoids dividing by zero; -1 lies outside the picture, so it cannot be mistaken for a real
    // position.
    if (n == 0) return glm::vec2(-1.0f);
    return glm::vec2(sum / static_cast<double>(n) / glm::dvec2(image.width, image.height));
  }

  // The channels are promoted to int before adding, so the sum runs from 0 to 765 without
  // wrapping.
  static int Brightness(glm::u8vec4 c) { return c.r + c.g + c.b; }

  Engine engine;
  // Initialised from engine, which therefore has to be declared first.
  Scene& scene = engine.sceneManager().CreateScene("Test");
  RenderModule* module = nullptr;
  Camera* camera = nullptr;
};

TEST_F(RenderModuleTest, ObjectAppearsInItsColourWhereItsPositionProjects) {
  const glm::ivec2 size(160, 120);
  const glm::vec3 positions[] = {{0, 0, 8}, {3, 0, 10}, {-3, 1.5f, 9}, {1, -2, 7}, {-6, -3, 14}};
  for (const glm::vec3& p : positions) {
    auto& shape = AddShape(PrimitiveShape::Sphere, p, {1, 0, 0, 1});
    const Image image = Capture(size);
    // {0, 0, 8} lands on pixel 80, 60, and its mirror 79, 59 is still on the ball. That is why the
    // mirror check below leaves out positions with x = 0.
    const glm::ivec2 pixel = Project(p, size);
    EXPECT_TRUE(IsRed(image.At(pixel.x, pixel.y)))
        << "at " << p.x << "," << p.y << "," << p.z << " pixel " << pixel.x << "," << pixel.y;
    // The mirror image across the picture's centre stays sky.
    EXPECT_FALSE(IsRed(image.At(size.x - 1 - pixel.x, size.y - 1 - pixel.y)) && p.x != 0.0f);
    // Removed at once, so that each picture holds a single shape and the final count can reach
    // zero.
    engine.DestroyImmediate(shape.gameObject());
  }
  EXPECT_EQ(0, CountRed(Capture(size))) << "nothing is left once the shapes are gone";
}

TEST_F(RenderModuleTest, NothingBehindTheCameraIsDrawn) {
  const glm::ivec2 size(160, 120);
  const glm::vec3 behind[] = {{0, 0, -6}, {2, 1, -4}, {0, 0, -1.2f}, {-30, 0, -1}};
  for (const glm::vec3& p : behind)
    AddShape(PrimitiveShape::Box, p, {1, 0, 0, 1}, glm::vec3(2.0f));
  // The nearest box ends 0.2 m behind the camera, inside the near plane's reach.
  EXPECT_EQ(0, CountRed(Capture(size)));
  // Shows that the zero above comes from the boxes' position and not from red going unrecognised.
  AddShape(PrimitiveShape::Box, {0, 0, 6}, {1, 0, 0, 1});
  EXPECT_GT(CountRed(Capture(size)), 50) << "the same shape in front is seen";
}

// Boxes of 1 m seen from the origin along +z at 160 × 120, where the view is 7.7 m to either side
// and 5.8 m up and down at 10 m.
TEST_F(RenderModuleTest, MeshesWhollyOutsideTheViewAreLeftOutAndTheRestDrawn) {
  struct Case {
    const char* where;
    glm::vec3 position;
    glm::vec3 size;
    bool drawn;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 10}, glm::vec3(1.0f), true},
      {"behind", {0, 0, -5}, glm::vec3(1.0f), false},
      {"right of the view", {9, 0, 10}, glm::vec3(1.0f), false},
      {"left, a corner inside", {-8.1f, 0, 10}, glm::vec3(1.0f), true},
      {"above", {0, 7, 10}, glm::vec3(1.0f), false},
      {"below, a corner inside", {0, -6.2f, 10}, glm::vec3(1.0f), true},
      {"around the camera", {0, 0, 0}, glm::vec3(30.0f), true},
      {"past the far plane", {0, 0, 2000}, glm::vec3(1.0f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    MeshRenderer& shape = AddShape(PrimitiveShape::Box, c.position, {1, 0, 0, 1}, c.size);
    shape.castShadows = false;
    module->DrawFrame();
    EXPECT_EQ(c.drawn ? 1 : 0, module->stats().meshInstances);
    EXPECT_EQ(c.drawn ? 0 : 1, module->stats().culled);
    shape.gameObject().SetActive(false);
  }
}

TEST_F(RenderModuleTest, TwoSizesShowTheSameFraming) {
  AddShape(PrimitiveShape::Box, {1.5f, 1.0f, 9}, {1, 0, 0, 1});
  // Moving and turning the camera puts the box off centre, where a difference in framing between
  // the sizes would show.
  camera->transform().SetPosition({0, 0.5f, 0});
  camera->transform().SetRotation(math::Euler({4, -3, 0}));
  // Both sizes have the aspect 9:16, so only the resolution differs.
  const Image small = Capture({90, 160});
  const Image large = Capture({360, 640});
  // Also keeps the area ratio below from dividing by zero.
  ASSERT_GT(CountRed(small), 10);
  const glm::vec2 a = RedCentre(small), b = RedCentre(large);
  EXPECT_NEAR(a.x, b.x, 0.01f);
  EXPECT_NEAR(a.y, b.y, 0.01f);
  // Four times the pixels each way: sixteen times the area.
  EXPECT_NEAR(16.0, static_cast<double>(CountRed(large)) / CountRed(small), 2.0);
}

TEST_F(RenderModuleTest, AnyAspectKeepsShapesUndistorted) {
  auto& ball = AddShape(PrimitiveShape::Sphere, {0, 0, 6}, {1, 0, 0, 1}, glm::vec3(1.5f));
  // A shadow would differ from the empty picture too and be measured as part of the ball.
  ball.castShadows = false;
  // Width and height of what the ball covers (its shaded side too), in pixels.
  auto extent = [&](glm::ivec2 size) {
    ball.SetEnabled(false);
    const Image sky = Capture(size);
    ball.SetEnabled(true);
    const Image image = Capture(size);
    // The corners start inverted, so the first differing pixel sets both. The box is inclusive,
    // hence the 1 added to the result: columns 10 to 12 are 3 wide.
    glm::ivec2 low(size), high(-1);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.At(x, y) != sky.At(x, y)) {
          low = glm::min(low, glm::ivec2(x, y));
          high = glm::max(high, glm::ivec2(x, y));
        }
    return glm::vec2(high - low + 1);
  };
  // The vertical field of view holds: the ball keeps its share of the picture's height and stays
  // round in landscape, portrait and square pictures.
  const glm::ivec2 sizes[] = {{160, 120}, {120, 160}, {90, 160}, {140, 140}};
  // The first size sets the reference. A ball 1.5 wide at distance 6 fills about 0.22 of the
  // height: some 26 pixels of 120, or 35 of 160.
  const float share = extent(sizes[0]).y / 120.0f;
  for (const glm::ivec2 size : sizes) {
    const glm::vec2 e = extent(size);
    EXPECT_NEAR(e.x, e.y, 2.0f) << size.x << "x" << size.y;
    EXPECT_NEAR(share, e.y / static_cast<float>(size.y), 0.02f) << size.x << "x" << size.y;
  }
}

TEST_F(RenderModuleTest, OnlyTheSideATriangleFacesIsDrawnUnlessDoubleSided) {
  const glm::ivec2 size(160, 120);
  struct Case {
    const char* name;
    glm::vec3 position;  // of a red box 4 m wide; the camera stands at the origin
    glm::vec3 scale;
    bool doubleSided;
    bool seen;
  };
  const Case cases[] = {
      {"outside", {0, 0, 8}, {1, 1, 1}, false, true},
      {"outside, mirrored", {0, 0, 8}, {-1, 1, 1}, false, true},
      {"outside, mirrored twice", {0, 0, 8}, {-1, -1, 1}, false, true},
      {"outside, double-sided", {0, 0, 8}, {1, 1, 1}, true, true},
      {"inside", {0, 0, 0}, {1, 1, 1}, false, false},
      {"inside, mirrored", {0, 0, 0}, {1, 1, -1}, false, false},
      {"inside, double-sided", {0, 0, 0}, {1, 1, 1}, true, true},
  };
  for (const Case& c : cases) {
    auto& box = AddShape(PrimitiveShape::Box, c.position, {1, 0, 0, 1}, glm::vec3(4.0f));
    box.transform().SetLocalScale(c.scale);
    box.castShadows = false;
    box.doubleSided = c.doubleSided;
    const int red = CountRed(Capture(size));
    if (c.seen)
      EXPECT_GT(red, 200) << c.name;
    else
      EXPECT_EQ(0, red) << c.name << ": its inner faces are its back faces";
    engine.DestroyImmediate(box.gameObject());
  }
}

TEST_F(RenderModuleTest, TheSkyRunsFromTheHorizonColourUpAtAnyTilt) {
  const glm::ivec2 size(160, 120);
  const RenderEnvironment sky;
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const float t = std::tan(glm::radians(kFov) * 0.5f);
  // Pitch (down is positive), yaw and roll in degrees.
  const glm::vec3 tilts[] = {{0, 0, 0},    {25, 40, 0}, {-60, 0, 0}, {10, 0, 30},
                             {-5, 0, -70}, {89, 0, 0},  {-89, 0, 0}, {40, -30, 160}};
  for (const glm::vec3& tilt : tilts) {
    camera->transform().SetRotation(math::Euler(tilt));
    const Image image = Capture(size);
    int off = 0, skyPixels = 0;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        // The pixel's ray by the pinhole model, and the sky's colour along it.
        const float nx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size.x) * 2.0f - 1.0f;
        const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(size.y) * 2.0f;
        const glm::vec3 ray =
            glm::normalize(camera->transform().rotation() * glm::vec3(nx * t * aspect, ny * t, 1));
        const float rise = std::pow(std::clamp(ray.y, 0.0f, 1.0f), 0.6f);
        const glm::vec3 expected = glm::mix(sky.skyHorizonColor, sky.skyTopColor, rise) * 255.0f;
        const glm::ivec4 got(image.At(x, y));
        const float worst = glm::max(std::abs(expected.r - static_cast<float>(got.r)),
                                     std::max(std::abs(expected.g - static_cast<float>(got.g)),
                                              std::abs(expected.b - static_cast<float>(got.b))));
        // The colour climbs steeply just above the horizon, where a pixel straddling it mixes
        // its samples.
        if (worst > (rise < 0.2f ? 14.0f : 3.0f)) ++off;
        if (rise > 0.2f) ++skyPixels;
      }
    EXPECT_EQ(0, off) << "tilt " << tilt.x << ", " << tilt.y << ", " << tilt.z;
    if (tilt.x < 0.0f) {
      EXPECT_GT(skyPixels, size.x * size.y / 3) << "looking up: sky";
    }
  }
}

TEST_F(RenderModuleTest, DrawCallsGrowWithMeshesNotWithObjects) {
  // Adds to the shapes already in the scene, so the second call, with 300, draws 306 in all. The
  // stats are returned by value and are not changed by later frames.
  auto drawCallsWith = [&](int objects) {
    // The mesh alternates with i % 2 and the colour follows i % 3, so both meshes appear in both
    // colours. Two batches are then possible only if colour does not split a batch.
    for (int i = 0; i < objects; ++i)
      AddShape(i % 2 == 0 ? PrimitiveShape::Box : PrimitiveShape::Sphere,
               {static_cast<float>(i % 10) - 5.0f, static_cast<float>(i / 10 % 10) - 5.0f,
                20.0f + static_cast<float>(i / 100)},
               i % 3 == 0 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1), glm::vec3(0.5f))
          .castShadows = false;
    module->DrawFrame();
    return module->stats();
  };
  const RenderStats few = drawCallsWith(6);
  EXPECT_EQ(2, few.batches) << "boxes and spheres";
  EXPECT_EQ(6, few.meshInstances);
  const RenderStats many = drawCallsWith(300);
  EXPECT_EQ(few.drawCalls, many.drawCalls);
  EXPECT_EQ(306, many.meshInstances);
  EXPECT_EQ(2u, many.uploadedMeshes) << "each mesh is uploaded once";
  // One object with a new mesh adds a batch, where 300 with known meshes added none.
  AddShape(PrimitiveShape::Cone, {0, 0, 5}, {0, 1, 0, 1});
  module->DrawFrame();
  EXPECT_EQ(3, module->stats().batches);
}

TEST_F(RenderModuleTest, AFrameAllocatesNothingOnceWarm) {
  for (int i = 0; i < 200; ++i)
    AddShape(static_cast<PrimitiveShape>(i % 6),
             {static_cast<float>(i % 20) - 10.0f, 0.5f, 20.0f + static_cast<float>(i / 20)},
             {0.2f * static_cast<float>(i % 5), 0.5f, 0.8f, 1.0f});
  for (const bool additive : {true, false}) {
    auto& effect = engine.CreateGameObject("Burst", &scene).AddComponent<ParticleEffect>();
    effect.duration = 100.0f;
    effect.additive = additive;
    effect.Play();
  }
  module->shadowSurfaces.find = [](const glm::vec3& from, SurfaceHit& hit) {
    hit.point = {from.x, 0.0f, from.z};
    return true;
  };
  module->DrawFrame();
  module->DrawFrame();
  const std::size_t before = vantor::testing::AllocationCount();
  for (int i = 0; i < 10; ++i)
    module->DrawFrame();
  EXPECT_EQ(before, vantor::testing::AllocationCount());
  EXPECT_GT(module->stats().meshInstances, 190);
}

TEST_F(RenderModuleTest, ObjectsAppearingInPlayAllocateNothingInTheFrame) {
  // As in a level: a few shapes and bursts at first, then fragments and more pooled bursts
  // switch on, many more than the frames so far have seen. They show where the first ones are,
  // so the driver draws nothing it has not drawn before (it compiles code for new kinds of
  // work), and the scene walk has room for them (64 roots).
  auto burst = [&](int i) {
    auto& e = engine.CreateGameObject("Burst", &scene).AddComponent<ParticleEffect>();
    e.transform().SetPosition({static_cast<float>(i % 4) - 1.5f, 1, 9});
    e.duration = 100.0f;
    e.Play();
  };
  auto shape = [&](int i) {
    AddShape(i % 2 == 0 ? PrimitiveShape::Box : PrimitiveShape::Sphere,
             {static_cast<float>(i % 4) - 1.5f, 0, 8}, {0, 0, 1, 1});
  };
  // After the warm-up the scene grows from 4 shapes and 4 bursts to 44 and 16. With the camera
  // that makes 61 roots, within the 64 named above.
  for (int i = 0; i < 4; ++i) {
    shape(i);
    burst(i);
  }
  module->DrawFrame();
  module->DrawFrame();
  for (int i = 0; i < 40; ++i)
    shape(i);
  for (int i = 0; i < 12; ++i)
    burst(i);
  // Taken after the objects are created, because creating them may allocate. Only one frame is
  // measured: it is the first to see the larger scene, and a warm-up frame would hide any growth.
  const std::size_t before = vantor::testing::AllocationCount();
  module->DrawFrame();
  EXPECT_EQ(before, vantor::testing::AllocationCount());
  EXPECT_EQ(44, module->stats().meshInstances);
}

TEST_F(RenderModuleTest, PlayingParticleEffectBrightensThePixelsAroundIt) {
  const glm::ivec2 size(160, 120);
  auto& effect = engine.CreateGameObject("Burst", &scene).AddComponent<ParticleEffect>();
  effect.transform().SetPosition({-2, 0.5f, 8});
  effect.startColor = {1.0f, 0.6f, 0.2f, 1.0f};
  effect.startSize = 1.5f;
  effect.duration = 10.0f;
  const glm::ivec2 at = Project({-2, 0.5f, 8}, size);
  const glm::ivec2 far = Project({3, -1, 8}, size);
  // The effect exists already but has not been started, so playing is the only change between the
  // two pictures.
  const Image idle = Capture(size);
  effect.Play();
  const Image playing = Capture(size);
  EXPECT_GT(Brightness(playing.At(at.x, at.y)), Brightness(idle.At(at.x, at.y)) + 60);
  // Exact equality is possible because nothing else in the scene changes between the captures.
  EXPECT_EQ(idle.At(far.x, far.y), playing.At(far.x, far.y)) << "away from the burst";
  effect.Stop();
  EXPECT_EQ(idle.At(at.x, at.y), Capture(size).At(at.x, at.y)) << "a stopped effect is not drawn";
}

// An effect that is not additive covers what is behind it with its own colour: orange fire over
// a bright white wall stays orange instead of washing out to white.
TEST_F(RenderModuleTest, ACoveringEffectShowsItsColourOverABrightBackground) {
  const glm::ivec2 size(160, 120);
  AddShape(PrimitiveShape::Box, {0, 0, 14}, {1, 1, 1, 1}, {30, 30, 0.1f});
  auto& effect = engine.CreateGameObject("Fire", &scene).AddComponent<ParticleEffect>();
  effect.transform().SetPosition({0, 0.5f, 8});
  effect.startColor = {1.0f, 0.45f, 0.1f, 1.0f};
  effect.startSize = 2.0f;
  effect.duration = 10.0f;
  const glm::ivec2 at = Project({0, 0.5f, 8}, size);
  const glm::u8vec4 wall = Capture(size).At(at.x, at.y);
  // The covering case asks for less than half of this blue, which means little over a dark wall.
  ASSERT_GT(wall.b, 150) << "a bright wall behind";
  for (const bool additive : {true, false}) {
    SCOPED_TRACE(additive ? "additive" : "covering");
    effect.additive = additive;
    effect.Play();
    const glm::u8vec4 pixel = Capture(size).At(at.x, at.y);
    if (additive) {
      EXPECT_GE(pixel.b, wall.b) << "added light leaves the wall at least as white";
    } else {
      EXPECT_GT(pixel.r, 200);
      EXPECT_LT(pixel.b, wall.b / 2) << "the fire's own colour, not the wall's";
    }
    // Each mode starts from a stopped effect, so no particles of the additive pass remain in the
    // covering one.
    effect.Stop();
  }
}

// A fire dome on the ground, as a barrel's explosion starts: it fades into the ground where its
// quad meets it, so no straight edge of it shows.
TEST_F(RenderModuleTest, ACoveringEffectFadesIntoTheGroundWithoutAStraightEdge) {
  const glm::ivec2 size(320, 240);
  AddShape(PrimitiveShape::Box, {0, -0.5f, 10}, {0.5f, 0.5f, 0.5f, 1}, {60, 1, 60}).castShadows =
      false;
  camera->transform().SetPosition({0, 4.0f, 0});
  camera->transform().SetRotation(math::Euler({25, 0, 0}));
  auto& effect = engine.CreateGameObject("Fire", &scene).AddComponent<ParticleEffect>();
  effect.transform().SetPosition({0, 0, 9});
  effect.startColor = {1.0f, 0.5f, 0.12f, 0.9f};
  effect.startSize = 3.0f;
  effect.duration = 10.0f;
  effect.additive = false;
  const Image without = Capture(size);
  effect.Play();
  const Image with = Capture(size);
  const glm::vec3 v = camera->WorldToViewportPoint({0, 1.0f, 9}, 4.0f / 3.0f);
  const glm::ivec2 dome(static_cast<int>(v.x * size.x), static_cast<int>((1.0f - v.y) * size.y));
  ASSERT_GT(std::abs(with.At(dome.x, dome.y).b - without.At(dome.x, dome.y).b), 40)
      << "the dome shows above where it stands";
  // A cut leaves a row of steps of 50 and more; the dome's soft rim changes by under 30 a pixel.
  constexpr int kStep = 32;
  EXPECT_LT(testing::LongestStraightEdge(with, without, kStep), 6);

  // The ground it fades into is the one the finder reports, here a slope.
  module->shadowSurfaces.find = [](const glm::vec3& from, SurfaceHit& hit) {
    hit.point = {from.x, 0.0f, from.z};
    hit.normal = glm::normalize(glm::vec3(0.3f, 1.0f, 0.0f));
    return true;
  };
  EXPECT_LT(testing::LongestStraightEdge(Capture(size), without, kStep), 6);
  // With no ground found under it nothing fades, and the flat floor cuts the dome off: the edge
  // the checks above look for.
  module->shadowSurfaces.find = [](const glm::vec3&, SurfaceHit&) { return false; };
  EXPECT_GT(testing::LongestStraightEdge(Capture(size), without, kStep), 20);
}

// A barrel's blast as the game plays it: a covering fire dome with an additive flash at its
// heart, a few frames after it went off. Seen over any page (an image viewer, the browser's canvas
// over its page), it fades out from its core with no ring where the flash's quad ends, and the
// frame stays opaque under it.
TEST_F(RenderModuleTest, ABlastFadesOutFromItsCoreWithoutARim) {
  const glm::ivec2 size(480, 360);
  AddShape(PrimitiveShape::Box, {0, -0.5f, 10}, {0.3f, 0.4f, 0.6f, 1}, {60, 1, 60}).castShadows =
      false;
  camera->transform().SetPosition({0, 3.0f, 0});
  camera->transform().SetRotation(math::Euler({35, 0, 0}));
  const glm::vec3 centre(0, 0.4f, 5);
  auto& fire = engine.CreateGameObject("Fire", &scene).AddComponent<ParticleEffect>();
  fire.transform().SetPosition(centre);
  fire.startColor = {1.0f, 0.5f, 0.12f, 0.9f};
  fire.startSize = 3.0f;
  fire.additive = false;
  auto& flash = engine.CreateGameObject("Flash", &scene).AddComponent<ParticleEffect>();
  flash.transform().SetPosition(centre);
  flash.startColor = {1.0f, 0.8f, 0.25f, 1.0f};
  flash.startSize = 1.6f;
  const Image without = Capture(size);
  fire.Play();
  flash.Play();
  engine.RunFrames(7);
  const Image with = Capture(size);
  const glm::vec3 v = camera->WorldToViewportPoint(centre, 4.0f / 3.0f);
  const glm::ivec2 core(static_cast<int>(v.x * size.x), static_cast<int>((1.0f - v.y) * size.y));
  ASSERT_GT(Brightness(with.At(core.x, core.y)), Brightness(without.At(core.x, core.y)) + 200)
      << "the blast shows";
  int translucent = 0;
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      translucent += with.At(x, y).a != 255 ? 1 : 0;
  EXPECT_EQ(0, translucent) << "pixels the blast left see-through";
  // Where the flash's light runs into white the colour changes by up to 30 a pixel here; the ring a
  // see-through rim leaves over a page steps by 100 and more.
  constexpr int kStep = 48;
  for (const glm::vec3 page : {glm::vec3(255.0f), glm::vec3(0.0f), glm::vec3(40, 90, 160)}) {
    SCOPED_TRACE(::testing::Message()
                 << "over a page of " << page.r << ", " << page.g << ", " << page.b);
    EXPECT_LT(testing::LargestRadialStep(with, core, 110, page), kStep);
  }
}

TEST_F(RenderModuleTest, ShadowCasterDarkensTheGroundUnderIt) {
  const glm::ivec2 size(160, 120);
  camera->transform().SetPosition({0, 4, 0});
  camera->transform().SetRotation(math::LookRotation(glm::vec3(0, -4, 6)));
  auto& ground =
      AddShape(PrimitiveShape::Box, {0, -0.05f, 10}, {0.3f, 0.8f, 0.3f, 1}, {30, 0.1f, 30});
  auto& ball = AddShape(PrimitiveShape::Sphere, {0, 1, 6}, {1, 0, 0, 1});
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  auto pixel = [&](const glm::vec3& world) {
    const glm::vec3 v = camera->WorldToViewportPoint(world, aspect);
    return glm::ivec2(static_cast<int>(v.x * size.x), static_cast<int>((1.0f - v.y) * size.y));
  };
  const glm::ivec2 under = pixel({0, 0, 6}), away = pixel({3, 0, 8});
  const Image shaded = Capture(size);
  ball.castShadows = false;
  const Image plain = Capture(size);
  EXPECT_FALSE(IsRed(shaded.At(under.x, under.y))) << "the ground under the ball is in view";
  EXPECT_LT(Brightness(shaded.At(under.x, under.y)) + 40, Brightness(plain.At(under.x, under.y)));
  EXPECT_EQ(shaded.At(away.x, away.y), plain.At(away.x, away.y));
  EXPECT_TRUE(ground.castShadows) << "the ground casts nothing because it is not above the plane";

  // A surface finder decides where the shadow lies, and that there is none over a gap.
  ball.castShadows = true;
  std::vector<glm::vec3> asked;
  module->shadowSurfaces.find = [&](const glm::vec3& from, SurfaceHit& hit) {
    asked.push_back(from);
    hit.point = {from.x, 0.0f, from.z};
    return from.x < 1.0f && from.x > -1.0f;
  };
  EXPECT_EQ(shaded.At(under.x, under.y), Capture(size).At(under.x, under.y));
  EXPECT_NEAR(0.5f, asked.back().y, 0.05f) << "asked from just under the ball";
  ball.transform().SetPosition({2, 1, 6});
  const glm::ivec2 underMoved = pixel({2, 0, 6});
  EXPECT_EQ(plain.At(underMoved.x, underMoved.y), Capture(size).At(underMoved.x, underMoved.y))
      << "nothing under the ball: no shadow";
}

TEST_F(RenderModuleTest, AMarkLyingOnTheGroundCastsNoShadow) {
  const glm::ivec2 size(160, 120);
  camera->transform().SetPosition({0, 4, 0});
  camera->transform().SetRotation(math::LookRotation(glm::vec3(0, -4, 6)));
  AddShape(PrimitiveShape::Box, {0, -0.05f, 10}, {0.3f, 0.8f, 0.3f, 1}, {30, 0.1f, 30})
      .castShadows = false;
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  auto pixel = [&](const glm::vec3& world) {
    const glm::vec3 v = camera->WorldToViewportPoint(world, aspect);
    return glm::ivec2(static_cast<int>(v.x * size.x), static_cast<int>((1.0f - v.y) * size.y));
  };
  // A tile of a finish line, 2 cm thick, lying on the ground; then the same tile held up high.
  auto& tile = AddShape(PrimitiveShape::Box, {-1, 0.01f, 6}, {1, 1, 1, 1}, {0.8f, 0.02f, 0.8f});
  // Looks at the tile's upper face: centre 0.01 plus half the thickness, 0.01, gives y = 0.02.
  const glm::ivec2 onTile = pixel({-1, 0.02f, 6});
  const Image cast = Capture(size);
  tile.castShadows = false;
  const Image none = Capture(size);
  EXPECT_EQ(none.At(onTile.x, onTile.y), cast.At(onTile.x, onTile.y)) << "the tile stays clean";

  tile.transform().SetPosition({-1, 1.0f, 6});
  // The line of sight to this ground point crosses height 1 at z = 4.5, in front of the tile's
  // near edge at 5.6, so the raised tile does not cover it.
  const glm::ivec2 under = pixel({-1, 0, 6});
  // The tile's shadow is still switched off here, which gives the unshadowed ground to compare
  // with.
  const Image bare = Capture(size);
  tile.castShadows = true;
  EXPECT_LT(Brightness(Capture(size).At(under.x, under.y)) + 40,
            Brightness(bare.At(under.x, under.y)))
      << "held up, it casts";
}

TEST_F(RenderModuleTest, BodiesAreDrawnBetweenTheirLastTwoStepPoses) {
  const glm::ivec2 size(160, 120);
  auto& shape = AddShape(PrimitiveShape::Sphere, {-2, 0, 10}, {1, 0, 0, 1});
  auto& body = shape.gameObject().AddComponent<Rigidbody>();
  Time::State& time = engine.time();
  time.fixedDeltaTime = 0.02f;
  // Each step records the body's pose. Moving the transform between the two calls leaves -2 as the
  // previous pose and 2 as the latest.
  module->FixedStep(0.02f);
  shape.transform().SetPosition({2, 0, 10});
  module->FixedStep(0.02f);
  auto drawnX = [&](double sinceStep) {
    // Sets the clock by hand: the last step was at 1.0 and the frame is drawn sinceStep later, so
    // no real time enters the result.
    time.fixedTime = 1.0;
    time.time = 1.0 + sinceStep;
    return RedCentre(Capture(size)).x;
  };
  auto projectedX = [&](float x) {
    // Project cuts down to a whole pixel; the half returns its centre, the convention RedCentre
    // uses.
    return (static_cast<float>(Project({x, 0, 10}, size).x) + 0.5f) / static_cast<float>(size.x);
  };
  struct Case {
    double sinceStep;  // seconds of game time since the last step
    float x;           // where the body should be drawn
  };
  // The share of the step is sinceStep / 0.02, applied from -2 to 2: 0.01 gives one half and x =
  // 0, 0.015 gives three quarters and x = 1. At 0.05 the share would be 2.5, but the body stops at
  // its latest pose, 2.
  for (const Case& c : {Case{0.0, -2.0f}, Case{0.01, 0.0f}, Case{0.015, 1.0f}, Case{0.05, 2.0f}})
    EXPECT_NEAR(projectedX(c.x), drawnX(c.sinceStep), 0.02f) << c.sinceStep << " s after the step";

  // The camera following the body moves with the same interpolation: the body holds still in
  // the picture.
  module->cameraBody = Ref<Rigidbody>(&body);
  // Half-way through the step the body is drawn at 0, two units short of its transform. The camera
  // is shifted by the same amount, so the body appears where 2 would project.
  EXPECT_NEAR(projectedX(2.0f), drawnX(0.01), 0.02f);
  module->cameraBody.Reset();

  // Moved since the last step: drawn where it is.
  shape.transform().SetPosition({3, 0, 10});
  EXPECT_NEAR(projectedX(3.0f), drawnX(0.01), 0.02f);
  // The transform goes back to 2, the latest step pose, where interpolation would draw the body at
  // 0. Seeing it at 2 therefore shows that the switch works.
  module->interpolateBodies = false;
  shape.transform().SetPosition({2, 0, 10});
  EXPECT_NEAR(projectedX(2.0f), drawnX(0.01), 0.02f);
}

TEST_F(RenderModuleTest, PhysicsSurfaceFinderLaysTheShadowOnWhatIsBelow) {
  const glm::ivec2 size(160, 120);
  engine.AddModule<PhysicsWorld>();
  camera->transform().SetPosition({0, 5, 0});
  camera->transform().SetRotation(math::LookRotation(glm::vec3(0, -3, 6)));
  // A raised platform with its top at y = 2; the default plane (y = 0) is hidden inside it.
  auto& platformTop =
      AddShape(PrimitiveShape::Box, {0, 1.5f, 8}, {0.3f, 0.8f, 0.3f, 1}, {10, 1, 10});
  platformTop.gameObject().AddComponent<BoxCollider>().SetSize({10, 1, 10});
  auto& ball = AddShape(PrimitiveShape::Sphere, {0, 3, 6}, {1, 0, 0, 1});
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const glm::vec3 v = camera->WorldToViewportPoint({0, 2, 6}, aspect);
  const glm::ivec2 under(static_cast<int>(v.x * size.x), static_cast<int>((1.0f - v.y) * size.y));

  ball.castShadows = false;
  const Image plain = Capture(size);
  ball.castShadows = true;
  EXPECT_EQ(plain.At(under.x, under.y), Capture(size).At(under.x, under.y))
      << "on the default plane the shadow is inside the platform";
  module->shadowSurfaces = PhysicsShadowSurface();
  const Image shaded = Capture(size);
  EXPECT_FALSE(IsRed(shaded.At(under.x, under.y)));
  EXPECT_LT(Brightness(shaded.At(under.x, under.y)) + 40, Brightness(plain.At(under.x, under.y)));
}

// A caster that stands still keeps the surface found under it: no ray while the world changes
// only elsewhere or frames fall between steps (a body at rest is drawn where it is at any
// point between two steps); a change below it, or its own move, asks again.
TEST_F(RenderModuleTest, AStillCasterCastsAgainOnlyWhenSomethingChangesBelowIt) {
  auto& world = engine.AddModule<PhysicsWorld>();
  module->drawEachFrame = false;  // frames step the world; the test draws
  auto step = [&] {
    const auto before = world.stepCount();
    while (world.stepCount() == before)
      engine.RunFrame();
  };
  camera->transform().SetPosition({0, 5, 0});
  camera->transform().SetRotation(math::LookRotation(glm::vec3(0, -3, 6)));
  GameObject& shelf = engine.CreateGameObject("Shelf", &scene);
  shelf.transform().SetPosition({0, 1.5f, 6});
  shelf.AddComponent<BoxCollider>().SetSize({4, 1, 4});
  GameObject& post = engine.CreateGameObject("Post", &scene);
  post.transform().SetPosition({20, 1, 20});
  post.AddComponent<BoxCollider>();
  auto& ball = AddShape(PrimitiveShape::Sphere, {0, 3, 6}, {1, 0, 0, 1});
  ball.gameObject().AddComponent<Rigidbody>().SetKinematic(true);
  int rays = 0;
  SurfaceFinder finder = PhysicsShadowSurface();
  finder.find = [&rays, find = finder.find](const glm::vec3& from, SurfaceHit& hit) {
    ++rays;
    return find(from, hit);
  };
  module->shadowSurfaces = finder;
  step();
  rays = 0;
  module->DrawFrame();
  const std::size_t withShadow = module->stats().drawCalls;
  EXPECT_EQ(rays, 1);
  for (int frame = 0; frame < 4; ++frame) {
    engine.RunFrame();
    module->DrawFrame();
  }
  post.transform().SetPosition({22, 1, 20});
  step();
  module->DrawFrame();
  EXPECT_EQ(rays, 1) << "nothing changed below the ball";
  EXPECT_EQ(module->stats().drawCalls, withShadow);

  engine.Destroy(shelf);
  step();
  module->DrawFrame();
  EXPECT_EQ(rays, 2);
  EXPECT_EQ(module->stats().drawCalls, withShadow - 1) << "nothing below: no shadow";
  ball.transform().SetPosition({0.5f, 3, 6});
  module->DrawFrame();
  EXPECT_EQ(rays, 3);
  module->DrawFrame();
  EXPECT_EQ(rays, 3);
}

}  // namespace
}  // namespace platform
