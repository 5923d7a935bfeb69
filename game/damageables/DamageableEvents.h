#pragma once

#include <glm/glm.hpp>

#include "game/gameplay/IDamageable.h"
#include "platform/core/EngineEvent.h"

namespace tarvo::Vantor::Gameplay {

// What obstacles report beyond the shared gameplay events, with the detail a run trace needs.
// Raising with no subscriber does nothing.
class DamageableEvents {
 public:
  // A barrel exploded at this world position (once per barrel, with its particle and haptics).
  static inline platform::EngineEvent<glm::vec3> OnExplosion;
  // An obstacle of this type lost its last hit point; raised right after
  // GameplayEvents::OnObstacleDestroyed, so containers are left out here too.
  static inline platform::EngineEvent<Gameplay::DamageableType> OnObstacleDestroyed;

  static void TriggerExplosion(const glm::vec3& position) { OnExplosion.Raise(position); }
  static void TriggerObstacleDestroyed(Gameplay::DamageableType type) {
    OnObstacleDestroyed.Raise(type);
  }

  // Drops every subscriber (a new game in the same process, and tests).
  static void ClearAll() {
    OnExplosion.Clear();
    OnObstacleDestroyed.Clear();
  }
};

}  // namespace tarvo::Vantor::Gameplay
