#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {
class Camera;
class GameObject;
}  // namespace platform

namespace tarvo::Commons::Input {

// Designer settings for turning a screen position into the scene objects a ray from the camera
// hits. Initialize once before use; casting allocates nothing.
class ScreenRaycaster : public platform::content::SettingsAsset {
 public:
  platform::LayerMask hitLayerMask = platform::kAllLayers;
  float maxRayDistance = 100.0f;  // metres
  int maxHitCount = 8;

  // Makes the hit buffers of maxHitCount entries. A second call warns, then makes them afresh.
  void Initialize();
  // The objects of the colliders hit along the ray through (s.x, s.y) from `camera`, nearest
  // first, in a list of maxHitCount entries with the rest nullptr; nullptr when nothing is hit.
  // Valid until the next Cast or the end of the frame. Throws std::logic_error before
  // Initialize.
  const std::vector<platform::GameObject*>* Cast(const platform::Camera& camera,
                                                 const glm::vec3& screenPosition);
  void Clear();

  bool Initialized() const { return initialized; }

  static void Reflect(platform::content::TypeBuilder<ScreenRaycaster>& b);

 private:
  std::vector<platform::GameObject*> hitGos;
  std::vector<platform::RaycastHit> hitResults;
  bool initialized = false;
};

}  // namespace tarvo::Commons::Input
