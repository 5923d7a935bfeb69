/*
 * Checks how a camera maps world points to the viewport and how the main camera is chosen.
 * Viewport points run from 0 to 1 across the picture with y upwards, and their z is the depth
 * along the view. The tests make cameras on new objects in one scene and compare the results with
 * values from simple geometry.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"

namespace platform {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  Camera& MakeCamera(const std::string& tag = "Untagged") {
    GameObject& go = engine.CreateGameObject("Camera", &scene);
    go.SetTag(tag);
    return go.AddComponent<Camera>();
  }

  // The engine has to stay declared before the scene, because members are initialised in this
  // order and the scene comes from the engine.
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
};

TEST_F(CameraTest, ViewportPointFollowsThePinholeModel) {
  Camera& camera = MakeCamera();
  camera.fieldOfView = 90.0f;
  camera.transform().SetPosition({1, 2, 3});
  const float aspect = 2.0f;
  // At depth d the half height seen is d·tan(45°) = d, the half width 2d.
  struct Case {
    glm::vec3 offset;  // from the camera, in its (unrotated) frame
    glm::vec3 expected;
  };
  // For the offset (-5, -2.5, 5) the half width is 10 and the half height 5, so x = 0.5 - 5 / 10 /
  // 2 = 0.25 and y = 0.5 - 2.5 / 5 / 2 = 0.25. A point behind the camera keeps its negative depth.
  const Case cases[] = {
      {{0, 0, 5}, {0.5f, 0.5f, 5}},   {{10, 0, 5}, {1.0f, 0.5f, 5}},
      {{0, 5, 5}, {0.5f, 1.0f, 5}},   {{-5, -2.5f, 5}, {0.25f, 0.25f, 5}},
      {{0, 0, -4}, {0.5f, 0.5f, -4}},
  };
  for (const Case& c : cases) {
    const glm::vec3 p = camera.WorldToViewportPoint(glm::vec3(1, 2, 3) + c.offset, aspect);
    EXPECT_NEAR(c.expected.x, p.x, 1e-4f) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
    EXPECT_NEAR(c.expected.y, p.y, 1e-4f);
    EXPECT_NEAR(c.expected.z, p.z, 1e-4f);
  }
}

TEST_F(CameraTest, ViewTurnsWithTheCameraButIgnoresItsScale) {
  Camera& camera = MakeCamera();
  camera.transform().SetRotation(math::LookRotation({1, 0, 0}));
  // A view built from the full transform would carry this scale into the depth, which has to stay
  // 10.
  camera.transform().SetLocalScale({3, 0.5f, 2});
  // Looking along +x, world −z is on the camera's right.
  const glm::vec3 ahead = camera.WorldToViewportPoint({10, 0, 0}, 1.0f);
  EXPECT_NEAR(0.5f, ahead.x, 1e-4f);
  EXPECT_NEAR(10.0f, ahead.z, 1e-4f);
  EXPECT_GT(camera.WorldToViewportPoint({10, 0, -1}, 1.0f).x, 0.5f);
  EXPECT_GT(camera.WorldToViewportPoint({10, 1, 0}, 1.0f).y, 0.5f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOneElseTheFirstEnabled) {
  Camera& first = MakeCamera();
  Camera& tagged = MakeCamera("MainCamera");
  Camera& second = MakeCamera("MainCamera");
  EXPECT_EQ(&tagged, Camera::SelectMain({&first, &tagged, &second}));
  tagged.SetEnabled(false);
  EXPECT_EQ(&second, Camera::SelectMain({&first, &tagged, &second}));
  // A camera on an inactive object counts as not enabled, so the choice falls back to the untagged
  // one.
  second.gameObject().SetActive(false);
  EXPECT_EQ(&first, Camera::SelectMain({&first, &tagged, &second}));
  first.SetEnabled(false);
  EXPECT_EQ(nullptr, Camera::SelectMain({&first, &tagged, &second}));
  EXPECT_EQ(nullptr, Camera::SelectMain({}));
}

}  // namespace
}  // namespace platform
