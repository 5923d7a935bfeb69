#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshFilter.h"

namespace tarvo::Vantor::Gameplay::testing {

// A straight one-curve spline from `from` to `to`, control points at thirds: its rendered
// length is exactly |to - from| for the lengths these tests use.
inline std::vector<glm::vec3> Straight(const glm::vec3& from, const glm::vec3& to) {
  return {from, from + (to - from) / 3.0f, from + 2.0f * (to - from) / 3.0f, to};
}

// An engine with a spline object and a mesh object (with a mesh filter) in one scene.
class TrackWorld {
 public:
  explicit TrackWorld(const std::string& meshObjectName = "Track Mesh")
      : scene_(engine_.sceneManager().CreateScene("Test")) {
    splineObject_ = &engine_.CreateGameObject("Spline", &scene_);
    spline_ = &splineObject_->AddComponent<BezierSpline>();
    meshObject_ = &engine_.CreateGameObject(meshObjectName, &scene_);
    filter_ = &meshObject_->AddComponent<platform::MeshFilter>();
  }

  void SetTrack(const std::vector<glm::vec3>& points, bool render = true) {
    std::vector<BezierControlPointMode> modes((points.size() - 1) / 3 + 1,
                                              BezierControlPointMode::Free);
    spline_->Load(points, modes, false);
    if (render) spline_->UpdateSpline();
  }

  platform::Engine& engine() { return engine_; }
  BezierSpline& spline() { return *spline_; }
  platform::GameObject& meshObject() { return *meshObject_; }
  platform::MeshFilter& filter() { return *filter_; }

 private:
  platform::Engine engine_;
  platform::Scene& scene_;
  platform::GameObject* splineObject_ = nullptr;
  BezierSpline* spline_ = nullptr;
  platform::GameObject* meshObject_ = nullptr;
  platform::MeshFilter* filter_ = nullptr;
};

inline void ExpectVec(const glm::vec3& expected, const glm::vec3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

}  // namespace tarvo::Vantor::Gameplay::testing
