#include "game/damageables/ObstacleRandom.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "commons/utility/MathUtility.h"

namespace tarvo::Vantor::Gameplay {

namespace {

// 24 bits is a float's full mantissa: every step of the unit interval is representable.
constexpr int kUnitSteps = 1 << 24;

float RandomUnit() {
  const int k = Commons::Utility::MathUtility::NextRandom(0, kUnitSteps + 1);
  return static_cast<float>(k) / static_cast<float>(kUnitSteps);
}

}  // namespace

float RandomRange(float min, float max) {
  return min + (max - min) * RandomUnit();
}

glm::vec3 RandomOnUnitSphere() {
  // Uniform height and uniform angle give a uniform point on the sphere (Archimedes).
  const float z = RandomRange(-1.0f, 1.0f);
  const float angle = RandomRange(0.0f, glm::two_pi<float>());
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

}  // namespace tarvo::Vantor::Gameplay
