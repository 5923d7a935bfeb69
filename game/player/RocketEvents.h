#pragma once

#include <cstdint>

#include "game/gameplay/IDamageable.h"
#include "platform/core/EngineEvent.h"

namespace tarvo::Vantor::Gameplay {

// What rockets report beyond the shared gameplay events, with the detail a run trace needs.
// Raising with no subscriber does nothing.
class RocketEvents {
 public:
  // A rocket left the stack towards the obstacle whose scene object has this instance id.
  static inline platform::EngineEvent<std::int32_t> OnRocketLaunched;
  // A rocket, stacked or flying, damaged an obstacle of this type.
  static inline platform::EngineEvent<Gameplay::DamageableType> OnRocketHit;

  static void TriggerRocketLaunched(std::int32_t targetID) { OnRocketLaunched.Raise(targetID); }
  static void TriggerRocketHit(Gameplay::DamageableType type) { OnRocketHit.Raise(type); }

  // Drops every subscriber (a new game in the same process, and tests).
  static void ClearAll() {
    OnRocketLaunched.Clear();
    OnRocketHit.Clear();
  }
};

}  // namespace tarvo::Vantor::Gameplay
