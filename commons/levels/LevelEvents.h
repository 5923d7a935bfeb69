#pragma once

#include "platform/core/EngineEvent.h"

namespace tarvo::Commons::Levels {

// The life of a level, in this order: created, started, resulting, resulted, destroying,
// destroyed. The payload is the index the level was created with.
class LevelEvents {
 public:
  static inline platform::EngineEvent<int> OnLevelCreated;
  static inline platform::EngineEvent<int> OnLevelStarted;
  static inline platform::EngineEvent<int, bool> OnLevelResulting;
  static inline platform::EngineEvent<int, bool> OnLevelResulted;
  static inline platform::EngineEvent<int> OnLevelDestroying;
  static inline platform::EngineEvent<int> OnLevelDestroyed;

  static void TriggerLevelCreated(int level) { OnLevelCreated.Raise(level); }
  static void TriggerLevelStarted(int level) { OnLevelStarted.Raise(level); }
  static void TriggerLevelResulting(int level, bool success) {
    OnLevelResulting.Raise(level, success);
  }
  static void TriggerLevelResulted(int level, bool success) {
    OnLevelResulted.Raise(level, success);
  }
  static void TriggerLevelDestroying(int level) { OnLevelDestroying.Raise(level); }
  // After its subscribers, reclaims memory that nothing references any more.
  static void TriggerLevelDestroyed(int level);

  // Drops every subscriber (a new game in the same process, and tests).
  static void ClearAll();
};

}  // namespace tarvo::Commons::Levels
