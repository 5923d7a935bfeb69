/*
 * Casts a ray from the camera through a screen point and gives back the objects it hits, reusing
 * two buffers of equal length that Initialize sizes. Cast lets physics fill the raw hits, then
 * copies their objects into the list it returns a pointer to, so a later Cast overwrites the
 * earlier result. Clear wipes both buffers but keeps their size, so casting can go on without
 * another Initialize.
 */
#include "commons/input/ScreenRaycaster.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "commons/input/ScreenRay.h"
#include "platform/content/TypeBuilder.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"

namespace tarvo::Commons::Input {

void ScreenRaycaster::Reflect(platform::content::TypeBuilder<ScreenRaycaster>& b) {
  b.Field("hitLayerMask", &ScreenRaycaster::hitLayerMask)
      .Field("maxRayDistance", &ScreenRaycaster::maxRayDistance)
      .Field("maxHitCount", &ScreenRaycaster::maxHitCount);
}

void ScreenRaycaster::Initialize() {
  if (initialized)
    platform::log::Warning("ScreenRaycaster (with asset name " + resourcePath() +
                           ") has already been initialized. Make sure that the recurrent call to "
                           "Initialize() is intentional");
  // A negative maxHitCount counts as 0; converted to size_t as it is, -1 would become a huge size.
  const auto count = static_cast<std::size_t>(std::max(0, maxHitCount));
  hitGos.assign(count, nullptr);
  hitResults.assign(count, platform::RaycastHit{});
  initialized = true;
}

const std::vector<platform::GameObject*>* ScreenRaycaster::Cast(const platform::Camera& camera,
                                                                const glm::vec3& screenPosition) {
  if (!initialized)
    throw std::logic_error("ScreenRaycaster (with asset name " + resourcePath() +
                           ") is used before Initialize()");
  // Cleared first so that entries past this cast's hits are null and not left from an earlier one.
  std::fill(hitGos.begin(), hitGos.end(), nullptr);
  const Ray ray = ScreenPointToRay(camera, glm::vec3(screenPosition.x, screenPosition.y, 0.0f));
  const int n = platform::Physics::RaycastAll(ray.origin, ray.direction, hitResults, maxRayDistance,
                                              hitLayerMask);
  if (n <= 0) return nullptr;
  for (int i = 0; i < n; ++i)
    hitGos[static_cast<std::size_t>(i)] = hitResults[static_cast<std::size_t>(i)].gameObject();
  return &hitGos;
}

void ScreenRaycaster::Clear() {
  std::fill(hitGos.begin(), hitGos.end(), nullptr);
  std::fill(hitResults.begin(), hitResults.end(), platform::RaycastHit{});
}

}  // namespace tarvo::Commons::Input
