#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantor::app {

// What `vantor check-levels` finds out about one level of the scene list.
struct LevelCheck {
  int index = 0;  // level index, the scene's place in the list
  std::string scene;
  bool tutorial = false;
  bool loaded = false;
  // The autopilot's ride: "completed", "failed", "timeout" or "error".
  std::string result;
  double seconds = 0.0;   // game time from the level's start to the rider's result
  float distance = 0.0f;  // along the track where the ride ended, metres
  int rocketsPlaced = 0;  // lying on the track when the level starts
  int rocketsCollected = 0;
  int rocketsLeft = 0;  // still stacked when the ride ended
  // Hits it takes to open a way through every row of obstacles that closes the road.
  int rocketsNeeded = 0;
  int obstacles = 0;
  int obstaclesDestroyed = 0;
  // Closest approach of the rider's obstacle collider to any live obstacle collider during
  // the ride, metres; negative when nothing came within the measuring range.
  float margin = -1.0f;
  // A ride that touches the screen once and never steers.
  std::string neverSteer;
  // Some obstacle stands where a rider on the track's middle line would touch it.
  bool middleLineObstacle = false;
  // Rises with a smaller margin and with a larger share of the level's rockets needed.
  float difficulty = 0.0f;
  std::vector<std::string> errors;
};

struct LevelToCheck {
  int index = 0;
  std::string scene;
  bool tutorial = false;
};

struct CheckLevelsOptions {
  std::filesystem::path contentRoot;
  double maxSecondsPerLevel = 180.0;  // game time
  // A level after the tutorials is ridden in this many seconds of game time, autopilot's ride.
  double shortestRide = 20.0;
  double longestRide = 60.0;
  // Everything placed must stay within this many metres of the ground of the level: the
  // camera's fog, the shadow finder and the physics world are tuned for a stage of this size.
  float boundsHalfExtent = 500.0f;
  float boundsBelow = 50.0f;
  float boundsAbove = 150.0f;
  // Where the track passes over itself, the lower road keeps this much room above it for a
  // full rocket stack, metres.
  float crossingClearance = 6.0f;
  // Checks these levels and returns their checks in the same order (in other processes, say);
  // unset, they are played one after another here.
  std::function<std::vector<LevelCheck>(const std::vector<LevelToCheck>&)> checkLevels;
};

// The levels of the content's scene list; `problem` names what is wrong with the list, if
// anything (and the list is then empty).
std::vector<LevelToCheck> LevelsToCheck(const std::filesystem::path& contentRoot,
                                        std::string& problem);

// Plays one level twice, with the autopilot and with a finger that never steers, and checks
// what the rides show; the list-wide rules (difficulty dips) are CheckLevels'.
LevelCheck CheckLevel(const CheckLevelsOptions& options, const LevelToCheck& level);

// A check as one JSON object with every field at full precision, and back; throws
// nlohmann::json::exception on a malformed object.
nlohmann::json LevelCheckToJson(const LevelCheck& check);
LevelCheck LevelCheckFromJson(const nlohmann::json& object);

// Plays every level of the content's scene list headless (`vantor check-levels`): once with
// the autopilot and once with a finger that never steers. Writes one JSON line per level on
// `out` and one line per problem on `err`, each naming the level's scene.
std::vector<LevelCheck> CheckLevels(const CheckLevelsOptions& options, std::ostream& out,
                                    std::ostream& err);

// A level's JSON line, as CheckLevels writes it (without the line end).
std::string LevelCheckLine(const LevelCheck& check);

// The exit code of `vantor check-levels`: 0 when every level passed, 1 otherwise.
int CheckLevelsMain(const std::filesystem::path& contentRoot, std::ostream& out, std::ostream& err);
int CheckLevelsMain(const CheckLevelsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantor::app
