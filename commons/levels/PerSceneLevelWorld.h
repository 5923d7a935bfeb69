#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commons/levels/ILevel.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/SceneManager.h"

namespace tarvo::Commons::Levels {

// The level scene names in play order.
class LevelScenes : public platform::content::SettingsAsset {
 public:
  const std::string& LevelNamePrefix() const { return levelNamePrefix; }
  static void Reflect(platform::content::TypeBuilder<LevelScenes>& b);
  std::vector<std::string> names;
  std::string levelNamePrefix = "Level_";
};

// World settings that map a level index to a scene name.
class PerSceneLevelWorldParameters : public platform::content::SettingsAsset,
                                     public ILevelWorldParameters {
 public:
  const std::string& LevelNamePrefix() const { return Scenes().LevelNamePrefix(); }
  int ListedSceneCount() const { return static_cast<int>(Scenes().names.size()); }
  static void Reflect(platform::content::TypeBuilder<PerSceneLevelWorldParameters>& b);
  std::shared_ptr<LevelScenes> scenes;

 protected:
  // The scene list; an unset reference is an ArgumentNullError naming this asset's file and
  // the field.
  const LevelScenes& Scenes() const;

  // An index error naming what was asked and what there is.
  [[noreturn]] static void NoScene(int level, const std::string& why);
  // Throws an ArgumentError naming the scene list's file and entry when an entry cannot be a
  // level scene: empty, or the initial or main scene, which stay loaded for the whole game
  // (loading one again as a level would make a second copy of the game's frame each level).
  void CheckSceneNames() const;
};

// Tutorials anywhere in the list: the whole list plays once, then only the other scenes repeat.
class PerSceneLevelWorldParametersWithScatteredTutorials final
    : public PerSceneLevelWorldParameters {
 public:
  void Initialize() override;
  std::string GetSceneName(int level) override;
  bool IsTutorialScene(const std::string& sceneName) const;
  static void Reflect(
      platform::content::TypeBuilder<PerSceneLevelWorldParametersWithScatteredTutorials>& b);
  std::vector<std::string> tutorialSceneNames;

 private:
  std::vector<std::string> nonTutorialSceneNames_;
};

// The first tutorialScenesCount scenes play once; after the list the rest repeats.
class PerSceneLevelWorldParametersWithTutorialStart final : public PerSceneLevelWorldParameters {
 public:
  void Initialize() override { CheckSceneNames(); }
  std::string GetSceneName(int level) override;
  static void Reflect(
      platform::content::TypeBuilder<PerSceneLevelWorldParametersWithTutorialStart>& b);
  int tutorialScenesCount = 0;
};

// Each level is a scene of its own, loaded additively; its LevelProperties component supplies
// the level properties. With a LevelsPastList module in the engine, a level index past the
// scene list plays the scene that module makes, and the list's cycle when it makes none.
class PerSceneLevelWorld final : public platform::content::Reflected, public ILevelWorld {
 public:
  PerSceneLevelWorld();
  ~PerSceneLevelWorld() override;

  void CreateWorld(int level, ILevelWorldParameters* worldParameters) override;
  void DestroyWorld(bool preserveLevelData) override;
  const std::string& SceneName() const override { return loadedSceneName_; }
  glm::vec3 PlayerStartingPosition() const override { return glm::vec3(0.0f); }
  glm::quat PlayerStartingRotation() const override { return glm::quat(1, 0, 0, 0); }
  const LevelPropertyMap* LevelProperties() const override {
    return levelProperties_ ? &*levelProperties_ : nullptr;
  }

 private:
  void LoadLevelScene(std::string sceneName);
  void SceneLoaded(platform::Scene& scene, platform::LoadSceneMode mode);
  void SceneUnloaded(platform::Scene& scene);
  void GatherLevelProperties();
  void Unsubscribe();

  int level_ = 0;
  std::string loadedSceneName_;
  std::optional<LevelPropertyMap> levelProperties_;
  platform::SceneManager* sceneManager_ = nullptr;
  std::weak_ptr<const void> engineLifetime_;  // the scene manager's engine
  // Expires with the world, so a scene made after it has gone is not loaded.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool waitingForScene_ = false;
  bool prepareNext_ = false;  // the next level is past the list
};

void RegisterLevelTypes();

}  // namespace tarvo::Commons::Levels
