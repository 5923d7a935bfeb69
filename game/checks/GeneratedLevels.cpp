/*
 * Makes levels from a seed and a number and lets one out only when the level check has played it
 * and found no error. The scratch folder is laid out once as a copy of the content, and each new
 * candidate replaces the one before it there as the only listed level. A rejected candidate leads
 * to the next attempt, while the hash of an accepted one is kept to turn away repeats. Of the two
 * entry points, one makes a single level and puts its files into a folder, the other runs through
 * a series and prints what passed.
 */
#include "game/checks/GeneratedLevels.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <span>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/levels/SceneList.h"
#include "platform/content/Json.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/FileDescriptor.h"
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
  // With exceptions switched off the parser returns a discarded value for bad input, which the
  // next line turns into an error naming the file.
  const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
  return j;
}

void WriteText(const fs::path& file, const std::string& text) {
  platform::io::WriteOutputFile(file, std::as_bytes(std::span(text)));
}

// The content's scene list; a list the level system could not read is an error naming it.
levels::SceneList SceneList(const fs::path& root) {
  levels::SceneList list = levels::ReadSceneList(root);
  if (!list.problem.empty()) throw std::runtime_error(list.problem);
  return list;
}

}  // namespace

// Lays out a content root holding everything the game needs but the listed levels, whose list
// names the one level given to Lay.
class ContentStage {
 public:
  // Reads the scene list before deleting anything, so content whose list cannot be read leaves the
  // scratch folder as it was. After that whatever the scratch folder held is lost.
  ContentStage(const fs::path& content, const fs::path& scratch) : root_(scratch) {
    const levels::SceneList list = SceneList(content);
    listName_ = list.listAsset;
    worldName_ = list.worldAsset;
    fs::remove_all(root_);
    fs::create_directories(root_);
    const std::set<std::string> skip(list.names.begin(), list.names.end());
    for (const auto& entry : fs::directory_iterator(content)) {
      const std::string folder = entry.path().filename().string();
      // Only these two folders are filtered entry by entry; everything else at the top of the
      // content is copied whole.
      if (folder != "scenes" && folder != "meshes") {
        fs::copy(entry.path(), root_ / folder, fs::copy_options::recursive);
        continue;
      }
      fs::create_directories(root_ / folder);
      for (const auto& item : fs::directory_iterator(entry.path())) {
        const std::string stem = item.path().stem().string();
        // A scene is a file, so its extension is dropped before the comparison; a level's meshes
        // lie in a folder with the bare level name. For a listed level `A`, both scenes/A.json and
        // meshes/A are left out.
        if (skip.count(folder == "scenes" ? stem : item.path().filename().string())) continue;
        fs::copy(item.path(), root_ / folder / item.path().filename(), fs::copy_options::recursive);
      }
    }
    // Every generated level plays as a level of its own after the tutorials.
    const fs::path worldFile = root_ / "settings" / (worldName_ + ".json");
    // Read from the scratch copy and written back there, so the game's own settings stay
    // unchanged.
    Json world = ReadJson(worldFile);
    if (world["fields"].contains("tutorialScenesCount")) world["fields"]["tutorialScenesCount"] = 0;
    if (world["fields"].contains("tutorialSceneNames"))
      world["fields"]["tutorialSceneNames"] = Json::array();
    WriteText(worldFile, world.dump(2) + "\n");
  }

  // Swaps the previous candidate for this one. Needs the settings files the constructor copied,
  // since the list is edited in place and not made anew.
  void Lay(const levels::BuiltLevel& level) {
    if (!laid_.empty()) {
      // A failed removal is ignored: the list written below names the new scene alone.
      std::error_code ec;
      for (const auto& f : Files(laid_))
        fs::remove_all(root_ / f, ec);
    }
    levels::WriteBuiltLevel(level, root_);
    laid_ = level.scene;
    Json list = ReadJson(root_ / "settings" / (listName_ + ".json"));
    // Replaces the whole array, so the check finds one level however many the content lists.
    list["fields"]["names"] = Json::array({level.scene});
    WriteText(root_ / "settings" / (listName_ + ".json"), list.dump(2) + "\n");
  }

  const fs::path& root() const { return root_; }

 private:
  // The scene file and mesh folder of a level, relative to the root; Lay removes both.
  static std::vector<fs::path> Files(const std::string& scene) {
    return {fs::path("scenes") / (scene + ".json"), fs::path("meshes") / scene};
  }

  fs::path root_;
  std::string listName_;
  std::string worldName_;
  // The scene laid last; empty until the first Lay, which then has nothing to remove.
  std::string laid_;
};

// `options_` is declared before `stage_` and so is initialised first; the stage reads its paths
// from it, not from the moved-from parameter.
GeneratedLevels::GeneratedLevels(GeneratedLevelsOptions options)
    : options_(std::move(options)),
      stage_(std::make_unique<ContentStage>(options_.contentRoot, options_.scratch)) {
  // Points the check at the laid-out copy, replacing any root the caller set, so it plays the
  // candidate and not the listed levels.
  options_.check.contentRoot = options_.scratch;
}

// Takes the error code form of the removal, since an exception must not leave a destructor.
GeneratedLevels::~GeneratedLevels() {
  std::error_code ec;
  fs::remove_all(options_.scratch, ec);
}

// Walks the attempts from 0 and returns the first candidate without errors. Only a LevelError
// counts as a rejection; anything else thrown, such as a failed write to the scratch folder, ends
// the search and reaches the caller.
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
    // Compared before the candidate is laid and played, which spares a repeat the cost of the
    // check. Only the hash is kept, so a different scene with an equal hash would be turned away
    // as well.
    const std::size_t hash = std::hash<std::string>{}(level.built.sceneText);
    if (offered_.count(hash)) {
      reject("the same as a level offered before");
      continue;
    }
    stage.Lay(level.built);
    // Both streams are dropped: the result is taken from the returned checks, and the log gets the
    // reasons through `reject`.
    std::ostringstream lines, problems;
    auto checks = CheckLevels(options_.check, lines, problems);
    if (checks.size() != 1) {
      reject("the level check did not play it");
      continue;
    }
    level.check = std::move(checks.front());
    // The check saw a list of one, so the index is set from the level's number instead: level 41
    // gets index 40.
    level.check.index = number - 1;
    if (level.check.neverSteer != "failed")
      level.check.errors.push_back("a rider who never steers does not lose it");
    // The edges belong to the band: with a target of 50 and a band of 5, 55 passes and 55.1 is an
    // error.
    if (std::abs(level.check.difficulty - target) > options_.curve.band)
      level.check.errors.push_back(fmt::format("its difficulty {:.1f} lies outside {:.1f} ± {:.1f}",
                                               level.check.difficulty, target,
                                               options_.curve.band));
    if (!level.check.errors.empty()) {
      // Joins the errors into one line, as in "first; second".
      std::string why;
      for (const auto& e : level.check.errors)
        why += (why.empty() ? "" : "; ") + e;
      reject(why);
      continue;
    }
    // Recorded only on acceptance, so a rejected candidate does not block a later level.
    offered_.insert(hash);
    return level;
  }
  return std::nullopt;
}

// Parse compares these eleven strings by position, so a change of order or count here needs the
// same change there.
std::vector<std::string> GeneratedLevelJob::Arguments() const {
  return {
      "check-levels", "--content",          contentRoot.string(), "--generated",          "1",
      "--seed",       std::to_string(seed), "--number",           std::to_string(number), "--out",
      dir.string()};
}

std::optional<GeneratedLevelJob> GeneratedLevelJob::Parse(const std::vector<std::string>& a) {
  // True only when the number takes up the whole text: "12" passes, while "12x", an empty text or
  // a value too large for the type fails.
  const auto whole = [](const std::string& text, auto& value) {
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size();
  };
  GeneratedLevelJob job;
  // The size is tested first, which keeps the indexing below within range.
  if (a.size() != 11 || a[0] != "check-levels" || a[1] != "--content" || a[3] != "--generated" ||
      a[4] != "1" || a[5] != "--seed" || a[7] != "--number" || a[9] != "--out" ||
      !whole(a[6], job.seed) || !whole(a[8], job.number) || job.number < 1)
    return std::nullopt;
  job.contentRoot = a[2];
  job.dir = a[10];
  return job;
}

int MakeGeneratedLevelMain(const GeneratedLevelJob& job, std::ostream& out, std::ostream& err) {
  const std::uint64_t seed = job.seed;
  const int number = job.number;
  const fs::path& dir = job.dir;
  const fs::path& contentRoot = job.contentRoot;
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  // The process id keeps jobs running at once in the same folder from sharing work folders.
  const std::string tag = fmt::format("{}-{}", ::getpid(), number);
  const fs::path staging = dir / (".staging-" + tag);
  try {
    GeneratedLevelsOptions options;
    options.contentRoot = contentRoot;
    // Inside the folder, so what a job stopped midway leaves is found there (see
    // GeneratedLevelSupply).
    options.scratch = dir / (".scratch-" + tag);
    std::optional<GeneratedLevel> level;
    {
      // The inner scope ends the generator here, which removes the scratch folder before the
      // result is laid; the level itself has been moved out.
      GeneratedLevels generated(options);
      level = generated.Next(seed, number, err);
    }
    if (!level) {
      err << fmt::format("check-levels: generated level {}: no candidate passed in {} tries\n",
                         number, options.maxTries);
      return 1;
    }
    // Laid beside the cache and moved in: the meshes first, the scene that names them last.
    fs::remove_all(staging);
    levels::WriteBuiltLevel(level->built, staging);
    // On disk before the scene names them: a power loss never leaves a scene with torn meshes.
    platform::io::SyncTree(staging);
    // The first path is the scene; the second lies in the mesh folder, so its parent is the folder
    // to move.
    const auto files = level->built.Files();
    const fs::path meshes = files[1].parent_path();
    fs::create_directories(dir / "scenes");
    fs::create_directories((dir / meshes).parent_path());
    // A rename cannot replace a folder that still has entries, so meshes from an earlier run go
    // first.
    fs::remove_all(dir / meshes);
    fs::rename(staging / meshes, dir / meshes);
    // Makes the rename itself durable before the scene file that relies on it is written.
    platform::io::SyncDirectory((dir / meshes).parent_path());
    fs::remove_all(staging);
    platform::io::WriteFileAtomically(dir / files[0],
                                      std::as_bytes(std::span(level->built.sceneText)));
    Json line = Json::parse(LevelCheckLine(level->check));
    line["tries"] = level->tries;
    out << line.dump() << "\n" << std::flush;
    return 0;
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    err << "check-levels: generated level " << number << ": " << e.what() << "\n";
    return 2;
  }
}

int CheckGeneratedLevelsMain(const std::filesystem::path& contentRoot, int count,
                             std::uint64_t seed, std::ostream& out, std::ostream& err) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  try {
    const auto listed = SceneList(contentRoot).names;
    GeneratedLevelsOptions options;
    options.contentRoot = contentRoot;
    options.scratch = fs::temp_directory_path() / fmt::format("vantor-generated-{}", ::getpid());
    // One object serves the whole run, so a level is also compared with those accepted earlier in
    // it.
    GeneratedLevels generated(options);
    int missing = 0, tries = 0;
    for (int i = 0; i < count; ++i) {
      // Numbers carry on after the listed levels: with 40 listed, the first is 41.
      const int number = static_cast<int>(listed.size()) + 1 + i;
      const auto level = generated.Next(seed, number, err);
      if (!level) {
        ++missing;
        err << fmt::format("check-levels: generated level {}: no candidate passed in {} tries\n",
                           number, options.maxTries);
        // A level without a result used up every attempt, so the total counts them all; the run
        // goes on with the next number.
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
