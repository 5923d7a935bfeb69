#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace tarvo::Vantor::Levels {

// A level description or build that cannot be used; the message names the file and the field.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of a description's object list: a placeable kind ("rocket", "stone", "barrel",
// "container", "gate", "tank") at a distance along the track, or an "attackZone" between two.
struct LevelObject {
  std::string kind;
  double at = 0.0;             // metres along the track
  double side = 0.0;           // metres to the rider's right of the centre line
  std::optional<double> yaw;   // degrees about the track's up; the kind's default when unset
  std::optional<double> lift;  // metres above the road; the kind's default when unset
  int count = 1;               // a row of this many, `spacing` metres apart along the track
  double spacing = 1.5;
  std::string name;             // the object's name when count is 1; numbered by kind when empty
  double from = 0.0, to = 0.0;  // an attack zone's entry and exit, metres along the track
};

// A level as its designer writes it (tools/levels/<Scene>.json, documented in docs/CONTENT.md).
struct LevelDescription {
  std::string file;  // where it was read from, for messages
  std::string scene;
  std::string title;
  std::optional<double> startingDistance;  // metres; 0 when unset
  std::optional<double> distanceToEnd;     // metres before the track's end; 10 when unset
  std::vector<glm::dvec3> waypoints;       // the track passes through each, in order
  std::optional<double> roadHalfWidth;     // metres; 2.6 when unset
  std::optional<double> roadDepth;         // metres; 0.5 when unset
  std::optional<double> colliderWidth;     // metres; the road's width plus 1 when unset
  std::vector<LevelObject> objects;
  std::vector<glm::dvec2> route;  // [distance, side] steps a rider can take to clear the level
};

// A row may hold at most this many objects.
inline constexpr int kMaxObjectCount = 1000;

// Reads a description from its JSON text. `file` names it in messages. Throws LevelError.
LevelDescription ParseLevelDescription(const std::string& text, const std::string& file);
// Reads a description file. Throws LevelError.
LevelDescription ReadLevelDescription(const std::string& path, const std::string& file);

// The description as JSON text in its file's form (two-space indents, short arrays on a line).
std::string LevelDescriptionText(const LevelDescription& description);

}  // namespace tarvo::Vantor::Levels
