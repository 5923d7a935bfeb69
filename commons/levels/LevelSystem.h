#pragma once

#include <memory>
#include <string>

#include "commons/init/ISystemParameters.h"
#include "commons/levels/ILevel.h"
#include "commons/levels/LevelSystemParameters.h"

namespace tarvo::Commons::Levels {

// Owns the current level: turns the saved level index into a level, starts it, and after a
// level is destroyed sets up the next one (or the same one again). That setup runs on the next
// frame, through a routine of the current engine, not inside the destroyed event: the event comes
// from the old world's scene-unload handler, which must not be replaced while it runs.
class LevelSystem final {
 public:
  // The parameters must be LevelSystemParameters (else InvalidCastError).
  static std::unique_ptr<LevelSystem> Create(Init::ISystemParameters* parameters);
  ~LevelSystem();

  void Initialize(float successDelay, float failureDelay, const std::string& levelTypeName,
                  const std::string& levelWorldTypeName,
                  std::shared_ptr<platform::content::SettingsAsset> worldParameters);

  void SetupLevel(bool startLevelAutomatically);
  void StartLevel();
  void RestartLevel(bool startLevelAutomatically);
  void StartNextLevel(bool startLevelAutomatically);
  void ClearLevel() { ClearLevel(false, false); }
  void ClearLevel(bool preserveLevelData, bool setupNewLevelImmediately);
  void RequestRevive() {}
  void RequestSkip() {}

  template <class T>
  bool TryGetLevelProperty(const std::string& propertyKey, T& value) {
    return RequireLevel().TryGetLevelProperty(propertyKey, value);
  }

  // The saved level index (key 10000), read with default 0.
  int LevelIndex() const;
  ILevel* CurrentLevel() const { return level_; }

 private:
  LevelSystem() = default;
  // The current level; a std::logic_error before the first setup.
  ILevel& RequireLevel() const;
  void LevelResulted(int levelIndex, bool success);
  void LevelDestroyed(int levelIndex);
  void IncrementLevelIndex();

  float levelSuccessSignalDelay_ = 0.0f;
  float levelFailureSignalDelay_ = 0.0f;
  const platform::content::TypeInfo* levelType_ = nullptr;
  const platform::content::TypeInfo* levelWorldType_ = nullptr;
  std::shared_ptr<platform::content::SettingsAsset> worldParametersAsset_;
  ILevelWorldParameters* worldParameters_ = nullptr;
  bool setupNewLevelAfterLevelDestruction_ = false;
  bool startLevelAutomaticallyAfterLevelSetup_ = false;
  bool subscribed_ = false;
  std::unique_ptr<platform::content::Reflected> levelObject_;
  ILevel* level_ = nullptr;
  // Expires with the system, so a deferred setup still queued then does nothing.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace tarvo::Commons::Levels
