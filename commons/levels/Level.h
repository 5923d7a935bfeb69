#pragma once

#include <memory>

#include "commons/levels/ILevel.h"
#include "platform/content/SettingsAsset.h"

namespace tarvo::Commons::Levels {

// The standard level: creates its world, places the player once the world reports the level
// created, starts it, and announces the result a real-time delay after the player finishes.
class Level : public platform::content::Reflected, public ILevel {
 public:
  Level() = default;
  ~Level() override;

  void Create(int levelIndex, float levelSuccessSignalDelay, float levelFailureSignalDelay,
              bool startLevelAfterSetup, const platform::content::TypeInfo* levelWorldType,
              ILevelWorldParameters* worldParameters) override;
  void Clear(bool preserveCurrentLevelData) override;
  void Start() override;

  ILevelWorld* World() const { return world_; }

 protected:
  const LevelPropertyMap* FindLevelProperties() override;
  virtual void LevelCreated(int levelIndex);
  virtual void PlayerCompletedLevel();
  virtual void PlayerFailedLevel();
  virtual void TriggerLevelResulted(bool success);

  int level_ = 0;
  float levelSuccessDelay_ = 0.0f;
  float levelFailureDelay_ = 0.0f;
  bool startLevelImmediately_ = false;
  std::unique_ptr<platform::content::Reflected> worldObject_;
  ILevelWorld* world_ = nullptr;

 private:
  void Unsubscribe();
  bool subscribed_ = false;
};

}  // namespace tarvo::Commons::Levels
