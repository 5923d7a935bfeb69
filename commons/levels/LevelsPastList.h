#pragma once

#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace tarvo::Commons::Levels {

// Makes the levels after the scene list while the game runs. The per-scene level world asks the
// engine's module of this kind, when it has one, for every level index at or past the list's
// end, and names the index after each level it creates, so that one can be made ahead.
class LevelsPastList : public platform::EngineModule {
 public:
  // Called once on the main thread with the scene that plays the level: one made for it, or an
  // empty name when none could be made (the world then plays the list's own choice).
  using SceneReady = std::function<void(const std::string& sceneName)>;

  // Asks for the scene of `levelIndex`; `ready` is called at once when it is made already, else
  // from a later frame. A new request replaces the one before.
  virtual void RequestScene(int levelIndex, SceneReady ready) = 0;
  // Starts making `levelIndex` ahead, unless it is made or being made.
  virtual void Prepare(int levelIndex) = 0;
  // Forgets the pending request: the world that made it is going.
  virtual void CancelRequest() = 0;
};

}  // namespace tarvo::Commons::Levels
