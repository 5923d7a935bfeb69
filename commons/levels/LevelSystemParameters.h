#pragma once

#include <memory>
#include <string>

#include "commons/init/ISystemParameters.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Commons::Levels {

class LevelSystemParameters : public platform::content::SettingsAsset,
                              public Init::ISystemParameters {
 public:
  float LevelSuccessSignalDelay() const { return levelSuccessSignalDelay; }
  float LevelFailureSignalDelay() const { return levelFailureSignalDelay; }
  const std::string& LevelTypeName() const { return levelTypeName; }
  const std::string& LevelWorldTypeName() const { return levelWorldTypeName; }
  // Any settings asset; it must implement ILevelWorldParameters to be usable.
  const std::shared_ptr<platform::content::SettingsAsset>& LevelWorldParameters() const {
    return levelWorldParameters;
  }

  static void Reflect(platform::content::TypeBuilder<LevelSystemParameters>& b);

  // Seconds of real time between the player's completion or failure and the level's result.
  float levelSuccessSignalDelay = 0.0f;
  float levelFailureSignalDelay = 0.0f;
  // Full content type names of the level and of its world, made with no arguments.
  std::string levelTypeName = "tarvo.Commons.Levels.Level";
  std::string levelWorldTypeName = "tarvo.Commons.Levels.PerSceneLevelWorld";
  std::shared_ptr<platform::content::SettingsAsset> levelWorldParameters;
};

}  // namespace tarvo::Commons::Levels
