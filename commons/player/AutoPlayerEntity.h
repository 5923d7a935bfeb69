#pragma once

#include "commons/player/PlayerEntity.h"

namespace tarvo::Commons::Player {

// A player that finishes each started level by itself after a set time of play: completes it,
// or fails it when `failLevel` is set. Stands in for the real player in headless runs and
// tests of the level cycle.
class AutoPlayerEntity final : public PlayerEntity {
 public:
  static void Reflect(platform::content::TypeBuilder<AutoPlayerEntity>& b);

  void StartLevel() override {
    PlayerEntity::StartLevel();
    elapsed_ = 0.0f;
  }

  float secondsToFinish = 3.0f;
  bool failLevel = false;

 protected:
  void Update() override;

 private:
  float elapsed_ = 0.0f;
};

}  // namespace tarvo::Commons::Player
