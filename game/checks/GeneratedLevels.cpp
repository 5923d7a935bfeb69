#include "game/checks/GeneratedLevels.h"

#include <unistd.h>

#include <cmath>
#include <functional>
#include <span>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/content/Json.h"
#include "platform/io/OutputFile.h"
#include "platform/log/Log.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
namespace levels = tarvo::Vantor::Levels;
using Json = nlohmann::ordered_json;

// Kept in its order of keys, so a rewritten settings file differs only where it was changed.
Json ReadJson(const fs::path& file) {
  const auto bytes = platform::content::ReadContentFile(file, file.string());
  const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
  return j;
}

void WriteText(const fs::path& file, const std::string& text) {
  platform::io::WriteOutputFile(file, std::as_bytes(std::span(text)));
}

// The settings' scene list: its asset name and the names it lists.
std::pair<std::string, std::vector<std::string>> SceneList(const fs::path& root) {
  const Json world = ReadJson(root / "settings" / "LevelWorldParameters.json");
  const std::string name = world["fields"].value("scenes", std::string("LevelScenes"));
  const Json scenes = ReadJson(root / "settings" / (name + ".json"));
  std::vector<std::string> names;
  for (const auto& n : scenes["fields"].value("names", Json::array()))
    if (n.is_string()) names.push_back(n.get<std::string>());
  return {name, names};
}

}  // namespace

// Lays out a content root holding everything the game needs but the listed levels, whose list
// names the one level given to Lay.
class ContentStage {
 public:
  ContentStage(const fs::path& content, const fs::path& scratch) : root_(scratch) {
    auto [listName, listed] = SceneList(content);
    listName_ = listName;
    fs::remove_all(root_);
    fs::create_directories(root_);
    const std::set<std::string> skip(listed.begin(), listed.end());
    for (const auto& entry : fs::directory_iterator(content)) {
      const std::string folder = entry.path().filename().string();
      if (folder != "scenes" && folder != "meshes") {
        fs::copy(entry.path(), root_ / folder, fs::copy_options::recursive);
        continue;
      }
      fs::create_directories(root_ / folder);
      for (const auto& item : fs::directory_iterator(entry.path())) {
        const std::string stem = item.path().stem().string();
        if (skip.count(folder == "scenes" ? stem : item.path().filename().string())) continue;
        fs::copy(item.path(), root_ / folder / item.path().filename(), fs::copy_options::recursive);
      }
    }
    // Every generated level plays as a level of its own after the tutorials.
    Json world = ReadJson(root_ / "settings" / "LevelWorldParameters.json");
    if (world["fields"].contains("tutorialScenesCount")) world["fields"]["tutorialScenesCount"] = 0;
    WriteText(root_ / "settings" / "LevelWorldParameters.json", world.dump(2) + "\n");
  }

  void Lay(const levels::BuiltLevel& level) {
    if (!laid_.empty()) {
      std::error_code ec;
      for (const auto& f : Files(laid_))
        fs::remove_all(root_ / f, ec);
    }
    levels::WriteBuiltLevel(level, root_);
    laid_ = level.scene;
    Json list = ReadJson(root_ / "settings" / (listName_ + ".json"));
    list["fields"]["names"] = Json::array({level.scene});
    WriteText(root_ / "settings" / (listName_ + ".json"), list.dump(2) + "\n");
  }

  const fs::path& root() const { return root_; }

 private:
  static std::vector<fs::path> Files(const std::string& scene) {
    return {fs::path("scenes") / (scene + ".json"), fs::path("meshes") / scene};
  }

  fs::path root_;
  std::string listName_;
  std::string laid_;
};

GeneratedLevels::GeneratedLevels(GeneratedLevelsOptions options)
    : options_(std::move(options)),
      stage_(std::make_unique<ContentStage>(options_.contentRoot, options_.scratch)) {
  options_.check.contentRoot = options_.scratch;
}

GeneratedLevels::~GeneratedLevels() {
  std::error_code ec;
  fs::remove_all(options_.scratch, ec);
}

std::optional<GeneratedLevel> GeneratedLevels::Next(std::uint64_t seed, int number,
                                                    std::ostream& log) {
  ContentStage& stage = *stage_;
  const double target = options_.curve.At(number);
  for (int attempt = 0; attempt < options_.maxTries; ++attempt) {
    GeneratedLevel level;
    level.tries = attempt + 1;
    const auto reject = [&](const std::string& why) {
      log << fmt::format("check-levels: generated level {} (seed {}), candidate {}: {}\n", number,
                         seed, attempt, why);
    };
    try {
      level.description = levels::GenerateLevel(seed, number, attempt, options_.curve);
      level.built = levels::BuildLevel(level.description);
    } catch (const levels::LevelError& e) {
      reject(e.what());
      continue;
    }
    const std::size_t hash = std::hash<std::string>{}(level.built.sceneText);
    if (offered_.count(hash)) {
      reject("the same as a level offered before");
      continue;
    }
    stage.Lay(level.built);
    std::ostringstream lines, problems;
    auto checks = CheckLevels(options_.check, lines, problems);
    if (checks.size() != 1) {
      reject("the level check did not play it");
      continue;
    }
    level.check = std::move(checks.front());
    level.check.index = number - 1;
    if (level.check.neverSteer != "failed")
      level.check.errors.push_back("a rider who never steers does not lose it");
    if (std::abs(level.check.difficulty - target) > options_.curve.band)
      level.check.errors.push_back(fmt::format("its difficulty {:.1f} lies outside {:.1f} ± {:.1f}",
                                               level.check.difficulty, target,
                                               options_.curve.band));
    if (!level.check.errors.empty()) {
      std::string why;
      for (const auto& e : level.check.errors)
        why += (why.empty() ? "" : "; ") + e;
      reject(why);
      continue;
    }
    offered_.insert(hash);
    return level;
  }
  return std::nullopt;
}

int CheckGeneratedLevelsMain(const std::filesystem::path& contentRoot, int count,
                             std::uint64_t seed, std::ostream& out, std::ostream& err) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  try {
    const auto listed = SceneList(contentRoot).second;
    GeneratedLevelsOptions options;
    options.contentRoot = contentRoot;
    options.scratch = fs::temp_directory_path() / fmt::format("vantor-generated-{}", ::getpid());
    GeneratedLevels generated(options);
    int missing = 0, tries = 0;
    for (int i = 0; i < count; ++i) {
      const int number = static_cast<int>(listed.size()) + 1 + i;
      const auto level = generated.Next(seed, number, err);
      if (!level) {
        ++missing;
        err << fmt::format("check-levels: generated level {}: no candidate passed in {} tries\n",
                           number, options.maxTries);
        tries += options.maxTries;
        continue;
      }
      tries += level->tries;
      Json line = Json::parse(LevelCheckLine(level->check));
      line["tries"] = level->tries;
      out << line.dump() << "\n" << std::flush;
    }
    err << fmt::format("check-levels: {} of {} generated levels offered, {} candidates tried\n",
                       count - missing, count, tries);
    return missing == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    err << "check-levels: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace vantor::app
