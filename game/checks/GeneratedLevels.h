#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/checks/CheckLevels.h"
#include "game/levels/LevelBuilder.h"
#include "game/levels/LevelGenerator.h"

namespace vantor::app {

// A generated level that passed the level check, and what it took.
struct GeneratedLevel {
  tarvo::Vantor::Levels::LevelDescription description;
  tarvo::Vantor::Levels::BuiltLevel built;
  LevelCheck check;  // the accepted candidate's check; its index is the level's
  int tries = 0;     // candidates generated for the level, the accepted one included
};

struct GeneratedLevelsOptions {
  std::filesystem::path contentRoot;  // the game's content, which the candidates play in
  std::filesystem::path scratch;      // a folder the candidates' content is laid out in
  int maxTries = 16;
  tarvo::Vantor::Levels::DifficultyCurve curve;
  CheckLevelsOptions check;  // the rules; its content root is set to the scratch folder
};

class ContentStage;

// Offers generated levels only after the level check has passed them: the autopilot clears the
// level within the ride's time limits, a finger that never steers loses it, the track keeps to
// the stage and its crossings leave room, and its difficulty lies within the curve's band.
// A rejected candidate gives way to the level's next one, up to `maxTries`.
class GeneratedLevels {
 public:
  // Copies the content the levels need (not the listed levels' scenes and meshes) into the
  // scratch folder. Throws std::runtime_error naming a folder that cannot be made or read.
  explicit GeneratedLevels(GeneratedLevelsOptions options);
  ~GeneratedLevels();
  GeneratedLevels(const GeneratedLevels&) = delete;
  GeneratedLevels& operator=(const GeneratedLevels&) = delete;

  // The level `number` (1-based, as shown) for the player's `seed`; nothing when every try was
  // rejected. Each rejection is a line on `log`. A level identical to one offered before by
  // this object is rejected too.
  std::optional<GeneratedLevel> Next(std::uint64_t seed, int number, std::ostream& log);

 private:
  GeneratedLevelsOptions options_;
  std::unique_ptr<ContentStage> stage_;
  // Hashes of the scenes offered so far: a run of thousands of levels keeps a few bytes each.
  std::set<std::size_t> offered_;
};

// `vantor check-levels --generated COUNT --seed SEED`: the levels after the hand-made ones,
// one JSON line each as for the listed levels; exit code 0 when every one got a level.
int CheckGeneratedLevelsMain(const std::filesystem::path& contentRoot, int count,
                             std::uint64_t seed, std::ostream& out, std::ostream& err);

// A level made for the game in the background: `vantor check-levels --content ROOT
// --generated 1 --seed SEED --number NUMBER --out DIR`.
struct GeneratedLevelJob {
  std::filesystem::path contentRoot;
  std::uint64_t seed = 0;
  int number = 0;
  std::filesystem::path dir;

  // The command line, without the program.
  std::vector<std::string> Arguments() const;
  // The job of a command line Arguments made; nothing for any other.
  static std::optional<GeneratedLevelJob> Parse(const std::vector<std::string>& arguments);
};

// Checks the candidates of the job's level and lays the accepted one's scene and meshes under
// its folder (scenes/, meshes/), its scene file last and whole, so a scene file there is a level
// ready to play. Its work files are the folder's entries whose names begin with '.', gone when
// it ends. Prints its JSON line; exit code 0 with a level, 1 when no candidate passed, 2
// on an error.
int MakeGeneratedLevelMain(const GeneratedLevelJob& job, std::ostream& out, std::ostream& err);

}  // namespace vantor::app
