#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsTypes.h"

namespace tarvo::Vantor::Gameplay {

// Looks for the first obstacle ahead of the player with one capsule cast.
class ObstacleDetector {
 public:
  class Settings {
   public:
    Settings() = default;
    explicit Settings(platform::LayerMask obstacleLayer) : obstacleLayer(obstacleLayer) {}

    // World units ahead of the detector.
    float Range() const { return range; }
    // Capsule radius, world units.
    float Radius() const { return radius; }
    platform::LayerMask ObstacleLayer() const { return obstacleLayer; }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    float range = 10.0f;
    float radius = 0.25f;
    platform::LayerMask obstacleLayer = 0;
  };

  struct Result {
    // Instance id of the hit collider's scene object, -1 when nothing is ahead.
    std::int32_t obstacleID = -1;
    glm::vec3 hitPoint{0.0f};  // world space
    bool isContainer = false;
  };

  // `detectorTransform`'s forward axis points ahead along the track.
  void Initialize(const Settings& settings, platform::Transform& detectorTransform);
  Result GetObstacle() const;
  void CleanUp() {}

 private:
  platform::Ref<platform::Transform> detectorTransform;
  Settings settings;
};

}  // namespace tarvo::Vantor::Gameplay
