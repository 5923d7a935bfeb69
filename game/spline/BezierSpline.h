#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "game/spline/BezierControlPointMode.h"
#include "game/spline/SplineSamples.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace platform {
class Transform;
}

namespace tarvo::Vantor::Gameplay {

// The track: a chain of cubic Bezier curves whose control points are stored in the component's
// local space, sampled every 0.01 units of length into distance-indexed frames. Queries by
// distance interpolate between the two samples around the distance; distances outside
// [0, Length] clamp to the ends.
class BezierSpline : public platform::Component {
 public:
  enum class Space : std::int32_t { World = 0, Local = 1 };

  // Sample spacing, in local length units, and the samples per unit of length (its inverse).
  static constexpr float LENGTH_CALCULATION_RESOLUTION = 0.01f;
  static constexpr float ACCURACY = 100.0f;

  BezierSpline();

  static void Reflect(platform::content::TypeBuilder<BezierSpline>& b);

  // While content is being authored (the game not running), UpdateSpline renders at most once
  // per second of game time after its first call. Process-wide; the game never sets it.
  static void SetContentAuthoring(bool authoring);
  static bool IsContentAuthoring();

  int ControlPointCount() const { return static_cast<int>(points_.size()); }
  int CurveCount() const { return (ControlPointCount() - 1) / 3; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  platform::Transform& Xform() const;
  bool IsNeedingUpdate() const { return isNeedingUpdate_; }
  // Raised after every render.
  platform::Event<>& OnUpdated() { return onUpdated_; }

  // Replaces the stored model as a scene load would; derived data stays as it was.
  void Load(std::vector<glm::vec3> points, std::vector<BezierControlPointMode> modes, bool loop);
  const std::vector<glm::vec3>& Points() const { return points_; }
  const std::vector<BezierControlPointMode>& Modes() const { return modes_; }

  // Editing. Indices are not checked: an index outside the points is a caller error.
  glm::vec3 GetControlPoint(int index) const { return points_[static_cast<std::size_t>(index)]; }
  BezierControlPointMode GetControlPointMode(int index) const;
  void SetControlPoint(int index, const glm::vec3& point, Space space = Space::Local);
  void SetControlPointMode(int index, BezierControlPointMode mode);
  void AddCurve();
  void Reset();
  void Reverse();
  void EnforceMode(int index);

  // Rendering. UpdateSpline caches the transform's matrix, renders and raises OnUpdated unless
  // the authoring throttle holds it back; Render rebuilds the sample arrays and logs its time.
  // While the game runs, a track rendered recently with the same points and matrix takes the
  // samples it made then.
  void UpdateSpline();
  void Render();

  // Distance queries; distances are in the spline's local length units.
  glm::vec3 GetPointAtDistance(float dist, Space space = Space::World);
  glm::vec3 GetTangentsAtDistance(float dist, Space space = Space::World);
  glm::vec3 GetVelocityAtDistance(float dist, Space space = Space::World);
  glm::vec3 GetStandardNormalAtDistance(float dist, Space space = Space::World);
  glm::vec3 GetStandardRadialAtDistance(float dist, Space space = Space::World);
  // The interpolation factor in [0, 1] between samples i1 and i2 = i1 + 1 around `distance`.
  // Costs O(1) when the distance is near the previous answer, else O(log of the sample index).
  float GetDistanceLerp(float distance, int& i1, int& i2);
  // The share of the length at `dist`, and the distance at spline parameter t in [0, 1].
  float GetLinearTimeAtDistance(float dist) const { return dist / length_; }
  float GetDistance(float t) const;

  // Spline-parameter queries through the matrix cached by the last render: world-oriented,
  // relative to the spline's origin.
  glm::vec3 GetPoint(float t) const;
  glm::vec3 GetVelocity(float t) const;
  glm::vec3 GetDirection(float t) const;

  // Local length units, as of the last render. The Rendered* arrays are valid until the next
  // render (one entry per sample; world space unless named Local).
  float Length() const { return length_; }
  const std::vector<glm::vec3>& RenderedPoints() const { return samples_->points; }
  const std::vector<glm::vec3>& RenderedDerivatives() const { return samples_->derivatives; }
  const std::vector<glm::vec3>& RenderedTangents() const { return samples_->tangents; }
  const std::vector<glm::vec3>& RenderedNormals() const { return samples_->normals; }
  const std::vector<glm::vec3>& RenderedRadials() const { return samples_->radials; }
  const std::vector<glm::vec3>& LocalRenderedPoints() const { return samples_->localPoints; }
  const std::vector<glm::vec3>& LocalRenderedDerivatives() const {
    return samples_->localDerivatives;
  }
  const std::vector<glm::vec3>& LocalRenderedTangents() const { return samples_->localTangents; }
  const std::vector<glm::vec3>& LocalRenderedNormals() const { return samples_->localNormals; }
  const std::vector<glm::vec3>& LocalRenderedRadials() const { return samples_->localRadials; }
  const std::vector<float>& RenderedDistances() const { return samples_->distances; }
  const glm::mat4& CachedLocalToWorld() const { return localToWorld_; }

 private:
  using SampleArray = std::vector<glm::vec3> SplineSamples::*;
  glm::vec3 Interpolate(SampleArray local, SampleArray world, float dist, Space space);
  // First control point index of the curve that spline parameter t falls on, and the curve's
  // own parameter.
  int SelectCurve(float& t) const;

  platform::Event<> onUpdated_;
  std::vector<glm::vec3> points_;
  std::vector<BezierControlPointMode> modes_;
  bool loop_ = false;
  // Identity until the first render, so parameter queries of a never-rendered spline read the
  // points' own orientation.
  glm::mat4 localToWorld_{1.0f};
  float length_ = 0.0f;
  // Shared with other splines of the same track (SplineSampleCache) while the game runs.
  std::shared_ptr<const SplineSamples> samples_;
  bool isNeedingUpdate_ = true;
  bool isTheFirstUpdate_ = true;
  double lastUpdateTime_ = 0.0;

  bool hasRendered_ = false;
  int cursor_ = 0;  // i1 of the previous distance lookup
};

}  // namespace tarvo::Vantor::Gameplay
