/*
 * Maps a pixel to a camera-space point one metre ahead, then carries it into the world by the
 * camera's rotation and position to get a ray.
 */
#include "commons/input/ScreenRay.h"

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/input/InputModule.h"
#include "platform/render/Camera.h"

namespace tarvo::Commons::Input {

Ray ScreenPointToRay(const platform::Camera& camera, const glm::vec3& screenPosition,
                     const glm::vec2& screenSize) {
  // A size below one pixel is raised to 1, so neither division below can divide by zero.
  const glm::vec2 size = glm::max(screenSize, glm::vec2(1.0f));
  const float aspect = size.x / size.y;
  // Pixels 0 to size map to -1 to 1: on a screen 1080 wide, x = 810 gives 1620 / 1080 - 1 = 0.5.
  const float ndcX = 2.0f * screenPosition.x / size.x - 1.0f;
  const float ndcY = 2.0f * screenPosition.y / size.y - 1.0f;
  const float tanHalf =
      std::tan(glm::radians(glm::clamp(camera.fieldOfView, 1e-3f, 179.0f)) * 0.5f);
  // Camera space: x right, y up, z forward; the point on the plane one metre ahead.
  const glm::vec3 local(ndcX * tanHalf * aspect, ndcY * tanHalf, 1.0f);
  const platform::Transform& t = camera.transform();
  const glm::vec3 direction = glm::normalize(t.rotation() * local);
  const float nearPlane = glm::max(camera.nearClipPlane, 1e-4f);
  // local has depth 1, so local * nearPlane lies at exactly the near plane's depth; the normalized
  // direction would fall short of it away from the centre.
  return Ray{t.position() + t.rotation() * (local * nearPlane), direction};
}

Ray ScreenPointToRay(const platform::Camera& camera, const glm::vec3& screenPosition) {
  return ScreenPointToRay(camera, screenPosition,
                          glm::vec2(static_cast<float>(platform::input::ScreenWidth()),
                                    static_cast<float>(platform::input::ScreenHeight())));
}

platform::Camera* MainCamera() {
  platform::Engine* engine = platform::Engine::TryCurrent();
  if (engine == nullptr) return nullptr;
  std::vector<platform::Camera*> cameras;
  engine->FindObjectsOfType(cameras);
  return platform::Camera::SelectMain(cameras);
}

}  // namespace tarvo::Commons::Input
