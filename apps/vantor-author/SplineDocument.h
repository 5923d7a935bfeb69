#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "game/levels/SplineWorkspace.h"
#include "game/spline/BezierControlPointMode.h"

namespace vantor::author {

// A failure the tool reports: the message names the file and what was wrong; `exitCode` is 1
// for unreadable or invalid files and 2 for wrong arguments.
class AuthorError : public std::runtime_error {
 public:
  AuthorError(int exitCode, const std::string& message)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// Limits on what a spline file may hold, so that sampling it stays bounded in time and memory.
struct SplineLimits {
  // A real level's track is a few km at most. A render reserves one sample per fine step, and
  // takes BezierSpline::ACCURACY fine steps per unit of a curve's length estimate (up to 1.5
  // times its true length): this is 10 km of estimate, at least 6.7 km of track.
  static constexpr std::size_t kLevelTrackSamples = 1'000'000;

  double maxCoordinate = 1e5;                   // |x|, |y|, |z| of every control point
  std::size_t maxSamples = kLevelTrackSamples;  // EstimatedSamples of the whole track
  std::size_t maxControlPoints = 300001;
};

// The samples a render of these control points reserves room for, summed over the curves: the
// fine steps of each curve plus one, plus the start sample. Grows with the work of a render.
double EstimatedSamples(const std::vector<glm::vec3>& points);

using Pose = tarvo::Vantor::Levels::Pose;
using SplineData = tarvo::Vantor::Levels::SplineData;

// Reads a standalone spline file's text ({"transform", "points", "modes", "loop"}). Throws
// AuthorError naming `displayName`.
SplineData ParseSplineFile(const std::string& text, const std::string& displayName,
                           const SplineLimits& limits = {});

// A spline the tool works on: a standalone NAME.spline.json, or a BezierSpline component inside
// a scene file (SCENE.json#OBJECT, OBJECT a slash path of object names).
class SplineDocument {
 public:
  static constexpr const char* kSplineType = "tarvo.Vantor.Gameplay.BezierSpline";

  // Opens an existing target. Throws AuthorError.
  static SplineDocument Open(const std::string& target, const SplineLimits& limits = {});
  // A target to be written by `new`: a standalone file that need not exist (unless `force`,
  // an existing one is an error), or an object of an existing scene.
  static SplineDocument Create(const std::string& target, bool force);

  SplineData& data() { return data_; }
  const SplineData& data() const { return data_; }
  const std::string& displayName() const { return display_; }
  bool isScene() const { return scene_; }
  // The folder assets/ the target lives in (the parent of scenes/ for a scene), if any.
  std::filesystem::path AssetRoot() const;

  // Writes the spline back: a standalone file whole; in a scene only the component's points,
  // modes and loop, everything else kept as read. A model the reader would refuse is not
  // written: AuthorError with exit code 2, the file left as it was.
  void Save() const;

 private:
  std::filesystem::path file_;
  std::string display_;
  bool scene_ = false;
  std::vector<std::string> objectPath_;
  nlohmann::ordered_json document_;
  SplineData data_;
  SplineLimits limits_;
};

}  // namespace vantor::author
