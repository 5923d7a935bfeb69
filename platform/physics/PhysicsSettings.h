#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

// Two layers whose colliders never touch nor trigger each other.
struct LayerPair {
  int layerA = 0;
  int layerB = 0;

  static void Reflect(content::TypeBuilder<LayerPair>& b);
};

// The world's designer settings (assets/settings/Physics.json). Every layer pair touches
// unless it is listed in ignoredLayerPairs.
class PhysicsSettings : public content::SettingsAsset {
 public:
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // metres per second squared
  std::vector<LayerPair> ignoredLayerPairs;
  // Logs every step's contact and trigger events (for chasing test failures).
  bool logPairEvents = false;

  // Row i: the layers that layer i touches. Throws std::out_of_range for a layer outside 0..31.
  std::array<LayerMask, 32> CollisionMatrix() const;

  static void Reflect(content::TypeBuilder<PhysicsSettings>& b);
};

}  // namespace platform
