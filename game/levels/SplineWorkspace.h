#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/spline/BezierControlPointMode.h"
#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"

namespace tarvo::Vantor::Levels {

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// The stored model of one spline: its transform chain (root first) and its control points.
struct SplineData {
  std::vector<Pose> poses;  // the object's own pose last; empty means identity
  std::string objectName;
  std::vector<glm::vec3> points;
  std::vector<Gameplay::BezierControlPointMode> modes;
  bool loop = false;
};

// An engine of its own holding the spline's object chain with a BezierSpline loaded from the
// model, for tools that edit, query or sweep a spline outside a running game.
class SplineWorkspace {
 public:
  explicit SplineWorkspace(const SplineData& data);

  Gameplay::BezierSpline& spline() { return *spline_; }
  platform::GameObject& object() { return *object_; }
  platform::Engine& engine() { return engine_; }
  platform::Scene& scene() { return scene_; }

  // The spline's current points, modes and loop flag written into `data`.
  void StoreInto(SplineData& data) const;

 private:
  platform::Engine engine_;
  platform::Scene& scene_;
  platform::GameObject* object_ = nullptr;
  Gameplay::BezierSpline* spline_ = nullptr;
};

}  // namespace tarvo::Vantor::Levels
