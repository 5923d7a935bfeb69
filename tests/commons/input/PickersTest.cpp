/*
 * Checks how a screen point becomes a ray and how that ray finds scene objects. The fixture puts a
 * camera at the origin and sphere colliders on chosen layers; the tests that cast run a frame
 * after placing the balls. The raycaster returns a list with a slot for each possible hit, the
 * picker a single object, and both refuse to work before Initialize. The last test writes hits
 * straight into the picker's buffer, so the choice among them is checked with exact numbers and
 * without physics.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/input/SceneObjectPicker.h"
#include "commons/input/ScreenRay.h"
#include "commons/input/ScreenRaycaster.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"

namespace tarvo::Commons::Input {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr glm::vec3 kScreenCentre(540, 960, 0);  // of the 1080 x 1920 screen without a window

// A camera at the origin looking along +z and balls of radius 0.5 on layers, in a physics world.
struct RayWorld {
  RayWorld() {
    camera = &engine.CreateGameObject("Camera").AddComponent<platform::Camera>();
    camera->gameObject().SetTag("MainCamera");
  }
  // Gives back a reference to an object the engine created. With a radius of 0.5, a ball centred
  // at z = 5 is met by the central ray at z = 4.5.
  platform::GameObject& Ball(const std::string& name, const glm::vec3& at, int layer) {
    auto& go = engine.CreateGameObject(name);
    go.SetLayer(layer);
    go.transform().SetPosition(at);
    go.AddComponent<platform::SphereCollider>().SetRadius(0.5f);
    return go;
  }
  platform::Engine engine;
  // This initializer uses engine, so it must stay declared after it: members are initialized in
  // declaration order.
  platform::PhysicsWorld& physics = engine.AddModule<platform::PhysicsWorld>();
  platform::Camera* camera = nullptr;
};

// Keeps two kinds of nothing apart: a null list (no hit) becomes "none", and a null slot in a list
// becomes "-".
std::vector<std::string> Names(const std::vector<platform::GameObject*>* hits) {
  std::vector<std::string> names;
  if (hits == nullptr) return {"none"};
  for (auto* go : *hits)
    names.push_back(go == nullptr ? "-" : go->name());
  return names;
}

TEST(ScreenRayTest, RaysLeaveTheNearPlaneThroughTheScreenPoint) {
  RayWorld world;
  world.camera->fieldOfView = 90.0f;
  world.camera->transform().SetPosition({1, 2, 3});
  const Ray centre = ScreenPointToRay(*world.camera, kScreenCentre);
  EXPECT_NEAR(0.0f, glm::length(centre.direction - glm::vec3(0, 0, 1)), 1e-5f);
  // The camera stands at z = 3, and the ray starts on the near plane in front of it, not at the
  // camera itself.
  EXPECT_NEAR(3.0f + world.camera->nearClipPlane, centre.origin.z, 1e-5f);
  // The top edge's middle is half the vertical field of view above the forward axis.
  const Ray top = ScreenPointToRay(*world.camera, {540, 1920, 0});
  // For a unit direction and an unrotated camera, z is the cosine of the angle to the forward
  // axis, here 90 / 2 = 45 degrees.
  EXPECT_NEAR(45.0f, glm::degrees(std::acos(top.direction.z)), 1e-3f);
  EXPECT_GT(top.direction.y, 0.0f);
  // A quarter turn about y carries the forward axis from +z to +x.
  world.camera->transform().SetRotation(platform::math::Euler({0, 90, 0}));
  EXPECT_NEAR(1.0f, ScreenPointToRay(*world.camera, kScreenCentre).direction.x, 1e-5f);
}

TEST(ScreenRayTest, TheMainCameraIsTheTaggedOneElseTheFirstEnabled) {
  RayWorld world;
  auto& other = world.engine.CreateGameObject("Other").AddComponent<platform::Camera>();
  EXPECT_EQ(world.camera, MainCamera());
  // Without its tag this camera would still be the first enabled one, so it is disabled as well to
  // leave the other.
  world.camera->gameObject().SetTag("Untagged");
  world.camera->SetEnabled(false);
  EXPECT_EQ(&other, MainCamera());
}

TEST(ScreenRaycasterTest, CastReportsTheObjectsHitThroughTheLayerMask) {
  RayWorld world;
  world.Ball("Near", {0, 0, 5}, 9);
  world.Ball("Far", {0, 0, 8}, 3);
  world.Ball("Aside", {4, 0, 6}, 9);
  world.engine.RunFrame();
  struct Case {
    platform::LayerMask mask;
    float maxDistance;
    glm::vec3 at;
    std::vector<std::string> hits;
  };
  // Three slots are asked for, so unused ones come back as "-". Aside stands 4 units off the
  // central ray and is not hit by it. With a reach of 6, Near's surface at 4.5 is found and Far's
  // at 7.5 is not. A point in the screen's corner misses all three balls.
  const Case cases[] = {
      {platform::kAllLayers, 100, kScreenCentre, {"Near", "Far", "-"}},
      {platform::LayerBit(3), 100, kScreenCentre, {"Far", "-", "-"}},
      {platform::LayerBit(3) | platform::LayerBit(5), 100, kScreenCentre, {"Far", "-", "-"}},
      {platform::LayerBit(5), 100, kScreenCentre, {"none"}},
      {platform::kAllLayers, 6, kScreenCentre, {"Near", "-", "-"}},
      {platform::kAllLayers, 100, {0, 0, 0}, {"none"}},
  };
  for (const Case& c : cases) {
    // A fresh raycaster for each case, since a second Initialize would log a warning. Its settings
    // are filled in before Initialize.
    ScreenRaycaster raycaster;
    raycaster.hitLayerMask = c.mask;
    raycaster.maxRayDistance = c.maxDistance;
    raycaster.maxHitCount = 3;
    raycaster.Initialize();
    EXPECT_EQ(c.hits, Names(raycaster.Cast(*world.camera, c.at))) << std::hex << c.mask;
  }
}

TEST(ScreenRaycasterTest, UseBeforeInitializeFailsAndASecondInitializeWarns) {
  RayWorld world;
  ScreenRaycaster raycaster;
  EXPECT_THROW(raycaster.Cast(*world.camera, kScreenCentre), std::logic_error);
  // Capturing starts before the first Initialize, so the empty list shows that this call logs
  // nothing.
  platform::log::Capture capture;
  raycaster.Initialize();
  EXPECT_TRUE(capture.Entries().empty());
  raycaster.Initialize();
  ASSERT_EQ(1u, capture.Entries().size());
  EXPECT_EQ(platform::log::Level::Warning, capture.Entries()[0].level);
  EXPECT_THAT(capture.Entries()[0].message,
              HasSubstr("ScreenRaycaster (with asset name ) has already been initialized. Make "
                        "sure that the recurrent call to Initialize() is intentional"));
  SceneObjectPicker picker;
  EXPECT_THROW(picker.Pick(*world.camera, kScreenCentre), std::logic_error);
  picker.Initialize();
  // The capture still holds the raycaster's warning, so the picker's own is looked for in the last
  // entry.
  picker.Initialize();
  EXPECT_THAT(capture.Entries().back().message,
              HasSubstr("SceneObjectPicker (with asset name ) has already been initialized."));
}

TEST(SceneObjectPickerTest, PicksThroughTheLayerMask) {
  RayWorld world;
  // The centre is 0.3 off the central ray, less than the ball's radius of 0.5, so the ray still
  // meets Near.
  world.Ball("Near", {0.3f, 0, 5}, 9);
  world.Ball("Far", {0, 0, 8}, 3);
  world.engine.RunFrame();
  struct Case {
    platform::LayerMask mask;
    const char* picked;
  };
  const Case cases[] = {{platform::LayerBit(9), "Near"},
                        {platform::LayerBit(3), "Far"},
                        {platform::LayerBit(4), nullptr},
                        // Both hit: Far lies on the ray, but Near's hit comes first along it.
                        {platform::kAllLayers, "Near"}};
  for (const Case& c : cases) {
    SceneObjectPicker picker;
    picker.hitLayerMask = c.mask;
    picker.radius = 0.2f;
    picker.Initialize();
    platform::GameObject* picked = picker.Pick(*world.camera, kScreenCentre);
    // A null result and a null expectation both become "none", so the two can be compared as text.
    EXPECT_EQ(std::string(c.picked == nullptr ? "none" : c.picked),
              picked == nullptr ? std::string("none") : picked->name());
  }
}

// The first hit is the best until a later one is both earlier along the ray and closer to it, so
// the outcome can depend on the order of the hits. In the first case B is earlier (3 against 5)
// but farther off (0.3 against 0.1), so A stays; listed the other way round, B would stay.
TEST(SceneObjectPickerTest, TheNearestHitToTheRayMustBeEarlierAndCloserThanTheBestSoFar) {
  RayWorld world;
  // The balls stand far from the ray on purpose: they serve to map a collider back to a named
  // object, while the hit points come from the table.
  auto& a = world.Ball("A", {0, 10, 0}, 0);
  auto& b = world.Ball("B", {0, 20, 0}, 0);
  auto& c = world.Ball("C", {0, 30, 0}, 0);
  world.engine.RunFrame();
  const auto* colliderA = a.GetComponent<platform::Collider>();
  const auto* colliderB = b.GetComponent<platform::Collider>();
  const auto* colliderC = c.GetComponent<platform::Collider>();
  struct Hit {
    const platform::Collider* collider;
    glm::vec3 point;
  };
  struct Case {
    const char* what;
    std::vector<Hit> hits;
    const char* picked;
  };
  const Ray ray{{0, 0, 0}, {0, 0, 1}};
  // For the hit at z = -4 the position along the ray counts as 0, which beats 2. Its distance must
  // still be the sideways 0.2; measured from the origin it would be about 4 and A would stay.
  const Case cases[] = {
      {"B nearer along the ray but farther from it",
       {{colliderA, {0.1f, 0, 5}}, {colliderB, {0.3f, 0, 3}}},
       "A"},
      {"B nearer along and closer", {{colliderA, {0.3f, 0, 5}}, {colliderB, {0.1f, 0, 3}}}, "B"},
      {"B farther along though closer",
       {{colliderA, {0.3f, 0, 3}}, {colliderB, {0.1f, 0, 5}}},
       "A"},
      {"behind the origin counts as at it",
       {{colliderA, {0.3f, 0, 2}}, {colliderB, {0.2f, 0, -4}}},
       "B"},
      {"the third beats both",
       {{colliderA, {0.3f, 0, 5}}, {colliderB, {0.4f, 0, 4}}, {colliderC, {0.1f, 0, 1}}},
       "C"},
  };
  for (const Case& k : cases) {
    SceneObjectPicker picker;
    // Leaves room for the longest case, three hits, and has to be set before Initialize.
    picker.maxHitCount = 4;
    picker.Initialize();
    for (std::size_t i = 0; i < k.hits.size(); ++i) {
      // The table holds pointers to const, while the result buffer takes plain ones.
      picker.HitResults()[i].collider = const_cast<platform::Collider*>(k.hits[i].collider);
      picker.HitResults()[i].point = k.hits[i].point;
    }
    // The count tells the picker how many slots were filled here, so the unused ones are not
    // considered.
    platform::GameObject* best = picker.FindNearestHitToRay(ray, static_cast<int>(k.hits.size()));
    ASSERT_NE(nullptr, best) << k.what;
    EXPECT_EQ(k.picked, best->name()) << k.what;
  }
}

}  // namespace
}  // namespace tarvo::Commons::Input
