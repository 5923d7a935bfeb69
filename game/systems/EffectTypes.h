#pragma once

#include <cstdint>

namespace tarvo::Vantor::Gameplay {

// Which pooled particle effect to play.
enum class ParticleType : std::int32_t {
  None = 0,
  RocketHitObstacle = 1,
  TNTExplosion = 2,
};

// Which gameplay moment asks for haptic feedback.
enum class HapticEvent : std::int32_t {
  None = 0,
  RocketStacked = 1,
  RocketLaunched = 2,
  ObstacleDestroyed = 3,
  ContainerShattered = 4,
  TNTExploded = 5,
};

const char* ToString(ParticleType type);
const char* ToString(HapticEvent event);

}  // namespace tarvo::Vantor::Gameplay
