#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "commons/input/ScreenRay.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {
class Camera;
class GameObject;
}  // namespace platform

namespace tarvo::Commons::Input {

// Designer settings for picking the one scene object under a screen position: a sphere swept
// along the camera's ray; of several hits, the one nearest the ray wins. Initialize once
// before use; picking allocates nothing.
class SceneObjectPicker : public platform::content::SettingsAsset {
 public:
  platform::LayerMask hitLayerMask = platform::kAllLayers;
  float radius = 0.25f;        // metres
  float maxDistance = 100.0f;  // metres
  int maxHitCount = 8;

  // Makes the hit buffer of maxHitCount entries. A second call warns, then makes it afresh.
  void Initialize();
  // The object picked under (s.x, s.y) from `camera`, or nullptr. Valid until the end of the
  // frame. Throws std::logic_error before Initialize.
  platform::GameObject* Pick(const platform::Camera& camera, const glm::vec3& screenPosition);
  // Of the first `hitCount` hits, the one whose point projects onto the ray earliest while lying
  // nearer to the ray than every earlier best (both strictly).
  platform::GameObject* FindNearestHitToRay(const Ray& ray, int hitCount) const;
  void Clear();

  bool Initialized() const { return initialized; }
  // The hit buffer, for tests and callers that want the raw hits of the last Pick.
  std::vector<platform::RaycastHit>& HitResults() { return hitResults; }

  static void Reflect(platform::content::TypeBuilder<SceneObjectPicker>& b);

 private:
  std::vector<platform::RaycastHit> hitResults;
  bool initialized = false;
};

}  // namespace tarvo::Commons::Input
