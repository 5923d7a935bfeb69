#pragma once

#include "platform/core/EngineEvent.h"

namespace tarvo::Commons::Init {

// Game-wide moments: a full reload of the game, and the game being over.
class Lifecycle {
 public:
  static inline platform::EngineEvent<> OnReloadGame;
  static inline platform::EngineEvent<bool> OnGameOver;
  static void TriggerReloadGame() { OnReloadGame.Raise(); }
  static void TriggerGameOver(bool win) { OnGameOver.Raise(win); }
};

}  // namespace tarvo::Commons::Init
