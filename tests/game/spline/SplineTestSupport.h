/*
 * Shared helpers for spline tests: a comparison of vectors by component, a small engine world with
 * a ready spline, and a generator of control points for long tracks.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"

namespace tarvo::Vantor::Gameplay::testing {

inline void ExpectVec(const glm::vec3& expected, const glm::vec3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// An engine with one scene holding one spline object.
class SplineWorld {
 public:
  SplineWorld() : scene_(engine_.sceneManager().CreateScene("Test")) {
    object_ = &engine_.CreateGameObject("Track", &scene_);
    spline_ = &object_->AddComponent<BezierSpline>();
    spline_->Reset();
  }

  platform::Engine& engine() { return engine_; }
  platform::GameObject& object() { return *object_; }
  BezierSpline& spline() { return *spline_; }

 private:
  // Must stay declared before scene_: members are initialized in declaration order, and scene_ is
  // bound to a scene that engine_ creates.
  platform::Engine engine_;
  platform::Scene& scene_;
  platform::GameObject* object_ = nullptr;
  BezierSpline* spline_ = nullptr;
};

// A gently winding track of `curves` curves, each about `curveLength` long.
inline std::vector<glm::vec3> WindingTrack(int curves, float curveLength) {
  std::vector<glm::vec3> points;
  glm::vec3 at(0.0f);
  points.push_back(at);
  for (int c = 0; c < curves; ++c) {
    // Bends alternate sides and heights repeat every three curves. With curveLength 10 the side
    // offsets run +2, -2, +2 and the rises 0.5, -0.3, -0.3.
    const float side = (c % 2 == 0 ? 1.0f : -1.0f) * curveLength * 0.2f;
    const float rise = (c % 3 == 0 ? 0.05f : -0.03f) * curveLength;
    points.push_back(at + glm::vec3(side, rise * 0.3f, curveLength / 3));
    points.push_back(at + glm::vec3(side, rise * 0.6f, 2 * curveLength / 3));
    // Only height and z carry over, so each curve ends back at x = 0. Neighbouring curves share an
    // end point, which makes 3 * curves + 1 points in all.
    at += glm::vec3(0.0f, rise, curveLength);
    points.push_back(at);
  }
  return points;
}

}  // namespace tarvo::Vantor::Gameplay::testing
