/*
 * Finds the scene object under a screen point by sweeping a sphere along the camera's ray.
 * Initialize sizes the hitResults buffer, Pick has the physics query fill it, and
 * FindNearestHitToRay chooses among several hits. Every Pick reuses the same buffer, so its
 * contents belong to the latest query only.
 */
#include "commons/input/SceneObjectPicker.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "commons/utility/EngineUtility.h"
#include "platform/content/TypeBuilder.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"

namespace tarvo::Commons::Input {

void SceneObjectPicker::Reflect(platform::content::TypeBuilder<SceneObjectPicker>& b) {
  b.Field("hitLayerMask", &SceneObjectPicker::hitLayerMask)
      .Field("radius", &SceneObjectPicker::radius)
      .Field("maxDistance", &SceneObjectPicker::maxDistance)
      .Field("maxHitCount", &SceneObjectPicker::maxHitCount);
}

// A repeated call warns but still rebuilds the buffer, which is how a changed maxHitCount takes
// effect. A negative count, such as -3, gives an empty buffer.
void SceneObjectPicker::Initialize() {
  if (initialized)
    platform::log::Warning("SceneObjectPicker (with asset name " + resourcePath() +
                           ") has already been initialized. Make sure that the recurrent call to "
                           "Initialize() is intentional");
  hitResults.assign(static_cast<std::size_t>(std::max(0, maxHitCount)), platform::RaycastHit{});
  initialized = true;
}

platform::GameObject* SceneObjectPicker::Pick(const platform::Camera& camera,
                                              const glm::vec3& screenPosition) {
  if (!initialized)
    throw std::logic_error("SceneObjectPicker (with asset name " + resourcePath() +
                           ") is used before Initialize()");
  const Ray ray = ScreenPointToRay(camera, screenPosition);
  // Radius, distance and mask are read on each call, so changes to them apply without another
  // Initialize.
  const int n = platform::Physics::SphereCastAll(ray.origin, radius, ray.direction, hitResults,
                                                 maxDistance, hitLayerMask);
  if (n <= 0) return nullptr;
  if (n == 1) return hitResults[0].gameObject();
  return FindNearestHitToRay(ray, n);
}

platform::GameObject* SceneObjectPicker::FindNearestHitToRay(const Ray& ray, int hitCount) const {
  const platform::RaycastHit* best = nullptr;
  float bestMu = std::numeric_limits<float>::max();
  float bestSqr = std::numeric_limits<float>::max();
  // Keeps the loop inside the buffer: a hitCount of 12 with 8 slots looks at 8.
  const int n = std::min(hitCount, static_cast<int>(hitResults.size()));
  for (int i = 0; i < n; ++i) {
    const platform::RaycastHit& hit = hitResults[static_cast<std::size_t>(i)];
    float mu = 0.0f;
    const glm::vec3 q = Utility::EngineUtility::ProjectPointOnLine(
        hit.point, ray.origin, ray.origin + ray.direction, mu, false);
    mu = std::max(mu, 0.0f);
    const glm::vec3 off = hit.point - q;
    // Squared distance from the hit to the ray's line: a hit at (3, 4, 10) with q at (0, 0, 10)
    // gives 25.
    const float sqr = glm::dot(off, off);
    if (mu < bestMu && sqr < bestSqr) {
      best = &hit;
      bestMu = mu;
      bestSqr = sqr;
    }
  }
  return best != nullptr ? best->gameObject() : nullptr;
}

// Blanks the entries but keeps the buffer's size and the initialized flag, so Pick works
// afterwards without another Initialize.
void SceneObjectPicker::Clear() {
  std::fill(hitResults.begin(), hitResults.end(), platform::RaycastHit{});
}

}  // namespace tarvo::Commons::Input
