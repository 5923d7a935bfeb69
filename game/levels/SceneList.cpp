/*
 * Follows settings assets under a content root, from the level system to the world parameters to
 * the scene list, and collects the scene names with a tutorial flag for each. ReadSettings returns
 * one asset's fields or fills the shared problem string, and ReadSceneList returns at the first
 * problem, so a later read cannot replace the message. Asset paths found before a failure stay in
 * the result.
 */
#include "game/levels/SceneList.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/content/Json.h"

namespace tarvo::Vantor::Levels {
namespace {

namespace fs = std::filesystem;

nlohmann::json ReadSettings(const fs::path& root, const std::string& name, std::string& problem) {
  // A resource path stays inside the content root, as the engine's reader requires.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) {
    problem = "settings: '" + name + "' is not a settings asset's resource path";
    return {};
  }
  nlohmann::json json;
  try {
    // As the game reads content: a regular file of bounded size, never waited on.
    json = platform::content::ReadJsonFile(root / "settings" / (name + ".json"),
                                           "settings/" + name + ".json");
  } catch (const platform::content::ContentError& e) {
    problem = e.what();
    return {};
  }
  if (!json.is_object() || !json.contains("fields") || !json["fields"].is_object()) {
    problem = "settings/" + name + ".json: cannot be read as a settings asset";
    return {};
  }
  return json["fields"];
}

// A missing or non-string field gives an empty string, which ReadSettings then rejects as a path,
// so the caller needs no check of its own.
std::string Text(const nlohmann::json& fields, const char* key) {
  const auto it = fields.find(key);
  return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

SceneList ReadSceneList(const fs::path& root) {
  SceneList list;
  const auto system = ReadSettings(root, "LevelSystemParameters", list.problem);
  if (!list.problem.empty()) return list;
  list.worldAsset = Text(system, "levelWorldParameters");
  const auto world = ReadSettings(root, list.worldAsset, list.problem);
  if (!list.problem.empty()) return list;
  list.listAsset = Text(world, "scenes");
  const auto scenes = ReadSettings(root, list.listAsset, list.problem);
  if (!list.problem.empty()) return list;
  const auto names = scenes.find("names");
  if (names == scenes.end() || !names->is_array() || names->empty()) {
    list.problem = "settings/" + list.listAsset + ".json: field 'names' names no level scene";
    return list;
  }
  // A non-string entry becomes an empty name rather than being dropped, which keeps each index
  // equal to its position in the asset.
  for (const auto& n : *names)
    list.names.push_back(n.is_string() ? n.get<std::string>() : std::string());
  list.tutorial.assign(list.names.size(), false);
  if (const auto count = world.find("tutorialScenesCount");
      count != world.end() && count->is_number_integer()) {
    // Clamping keeps fill_n inside the vector: with 5 names, a count of 8 marks all 5 and a count
    // of -1 marks none.
    const auto t = std::clamp<long long>(count->get<long long>(), 0,
                                         static_cast<long long>(list.names.size()));
    std::fill_n(list.tutorial.begin(), t, true);
  }
  // Matches by name add to the flags set by the count and clear none; a scene listed twice is
  // marked at both places.
  if (const auto named = world.find("tutorialSceneNames");
      named != world.end() && named->is_array())
    for (std::size_t i = 0; i < list.names.size(); ++i)
      for (const auto& n : *named)
        if (n.is_string() && n.get<std::string>() == list.names[i]) list.tutorial[i] = true;
  return list;
}

}  // namespace tarvo::Vantor::Levels
