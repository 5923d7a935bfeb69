#pragma once

#include <glm/glm.hpp>

#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::Gameplay {

// The random push a rocket gives the fragments of an obstacle it breaks.
class ShatteringSettings : public platform::content::SettingsAsset {
 public:
  ShatteringSettings() = default;
  ShatteringSettings(float forcePower, const glm::vec3& forceDirectionMin,
                     const glm::vec3& forceDirectionMax, float spinPower)
      : forcePower(forcePower),
        forceDirectionMinX(forceDirectionMin.x),
        forceDirectionMaxX(forceDirectionMax.x),
        forceDirectionMinY(forceDirectionMin.y),
        forceDirectionMaxY(forceDirectionMax.y),
        forceDirectionMinZ(forceDirectionMin.z),
        forceDirectionMaxZ(forceDirectionMax.z),
        spinPower(spinPower) {}

  // Scales the random direction into a velocity change, world units per second.
  float ForcePower() const { return forcePower; }
  float ForceDirectionMinX() const { return forceDirectionMinX; }
  float ForceDirectionMaxX() const { return forceDirectionMaxX; }
  float ForceDirectionMinY() const { return forceDirectionMinY; }
  float ForceDirectionMaxY() const { return forceDirectionMaxY; }
  float ForceDirectionMinZ() const { return forceDirectionMinZ; }
  float ForceDirectionMaxZ() const { return forceDirectionMaxZ; }
  // Scales the same direction into an angular acceleration, radians per second squared.
  float SpinPower() const { return spinPower; }

  // One random direction r, drawn per axis (x, y, z) from its range: force = r × forcePower and
  // spin = r × spinPower.
  void GetRandomForceAndSpin(glm::vec3& force, glm::vec3& spin) const;

  static void Reflect(platform::content::TypeBuilder<ShatteringSettings>& b);

 private:
  float forcePower = 1.0f;
  float forceDirectionMinX = -1.0f;
  float forceDirectionMaxX = 1.0f;
  float forceDirectionMinY = -1.0f;
  float forceDirectionMaxY = 1.0f;
  float forceDirectionMinZ = -1.0f;
  float forceDirectionMaxZ = 1.0f;
  float spinPower = 90.0f;
};

}  // namespace tarvo::Vantor::Gameplay
