/*
 * Draws the random push for one fragment from ranges set per axis. A single draw feeds both
 * results, so a piece thrown harder along an axis also spins harder about it.
 */
#include "game/damageables/ShatteringSettings.h"

#include "game/damageables/ObstacleRandom.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void ShatteringSettings::GetRandomForceAndSpin(glm::vec3& force, glm::vec3& spin) const {
  // The vector is not normalised, so its length varies too. With the default powers 1 and 90, a
  // draw of (0.5, -0.2, 1) gives that same force and a spin of (45, -18, 90).
  glm::vec3 r;
  r.x = RandomRange(forceDirectionMinX, forceDirectionMaxX);
  r.y = RandomRange(forceDirectionMinY, forceDirectionMaxY);
  r.z = RandomRange(forceDirectionMinZ, forceDirectionMaxZ);
  force = r * forcePower;
  spin = r * spinPower;
}

void ShatteringSettings::Reflect(platform::content::TypeBuilder<ShatteringSettings>& b) {
  b.Field("forcePower", &ShatteringSettings::forcePower);
  b.Field("forceDirectionMinX", &ShatteringSettings::forceDirectionMinX);
  b.Field("forceDirectionMaxX", &ShatteringSettings::forceDirectionMaxX);
  b.Field("forceDirectionMinY", &ShatteringSettings::forceDirectionMinY);
  b.Field("forceDirectionMaxY", &ShatteringSettings::forceDirectionMaxY);
  b.Field("forceDirectionMinZ", &ShatteringSettings::forceDirectionMinZ);
  b.Field("forceDirectionMaxZ", &ShatteringSettings::forceDirectionMaxZ);
  b.Field("spinPower", &ShatteringSettings::spinPower);
}

}  // namespace tarvo::Vantor::Gameplay
