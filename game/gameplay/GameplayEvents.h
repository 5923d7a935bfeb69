#pragma once

#include "platform/core/EngineEvent.h"

namespace tarvo::Vantor::Gameplay {

// What happens during play that the camera and analytics follow. Raising with no subscriber does
// nothing.
class GameplayEvents {
 public:
  // True on entering an attack zone, false on leaving it and at every level preparation.
  static inline platform::EngineEvent<bool> OnAttackPhaseUpdated;
  // Rockets now stacked, after every collection, launch or loss.
  static inline platform::EngineEvent<int> OnStackedRocketCountUpdated;
  static inline platform::EngineEvent<> OnRocketCollected;
  // An obstacle's hit points reached 0 (containers excepted).
  static inline platform::EngineEvent<> OnObstacleDestroyed;

  static void TriggerPlayerEnteredOrExitedAttackZone(bool entered) {
    OnAttackPhaseUpdated.Raise(entered);
  }
  static void TriggerStackedRocketCountUpdated(int rocketCount) {
    OnStackedRocketCountUpdated.Raise(rocketCount);
  }
  static void TriggerRocketCollected() { OnRocketCollected.Raise(); }
  static void TriggerObstacleDestroyed() { OnObstacleDestroyed.Raise(); }

  // Drops every subscriber (a new game in the same process, and tests).
  static void ClearAll() {
    OnAttackPhaseUpdated.Clear();
    OnStackedRocketCountUpdated.Clear();
    OnRocketCollected.Clear();
    OnObstacleDestroyed.Clear();
  }
};

}  // namespace tarvo::Vantor::Gameplay
