#include "game/damageables/ObstacleRandom.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "commons/utility/MathUtility.h"

namespace tarvo::Vantor::Gameplay {

float RandomRange(float min, float max) {
  return min + (max - min) * Commons::Utility::MathUtility::RandomValue();
}

glm::vec3 RandomOnUnitSphere() {
  // Uniform height and uniform angle give a uniform point on the sphere (Archimedes).
  const float z = RandomRange(-1.0f, 1.0f);
  const float angle = RandomRange(0.0f, glm::two_pi<float>());
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

}  // namespace tarvo::Vantor::Gameplay
