#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::Vantor::Levels {

// The level scenes a content root lists, read as the level system finds them: its settings
// name the world parameters, which name the scene list.
struct SceneList {
  std::string worldAsset;  // resource path of the world parameters ("LevelWorldParameters")
  std::string listAsset;   // resource path of the scene list ("LevelScenes")
  std::vector<std::string> names;
  std::vector<bool> tutorial;  // per name: played once, before the cycle
  // What is wrong with the settings, naming the file and field; the names are then empty.
  std::string problem;
};

SceneList ReadSceneList(const std::filesystem::path& contentRoot);

}  // namespace tarvo::Vantor::Levels
