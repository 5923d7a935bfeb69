#pragma once

#include <glm/glm.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/core/Ref.h"

namespace vantor::app {

// The road as the autopilot sees it: the level's track read from its rendered samples. Reading
// the samples directly keeps the spline's lookup cursor where the player's own queries left it,
// however far ahead the autopilot looks. Distances are track distances (from the track's
// start), lateral offsets are multiples of the track's radial direction, as the player's shift.
class TrackView {
 public:
  struct Frame {
    glm::vec3 point{0.0f};    // world space
    glm::vec3 tangent{0.0f};  // unit, along the track
    glm::vec3 radial{0.0f};   // the sideways direction the player's shift is measured in
  };

  // Reads the track's samples, rendering it first if nothing has queried it yet. False when the
  // track has fewer than two samples.
  bool Attach(tarvo::Vantor::Gameplay::BezierSpline& spline);
  void Detach() { spline_.Reset(); }
  bool attached() const { return spline_.IsSet(); }

  float length() const;
  // Clamped to [0, length].
  Frame At(float distance) const;
  // The track distance nearest to `p`, searched within `window` of `hint`; a negative window
  // searches the whole track.
  float Project(const glm::vec3& p, float hint, float window) const;
  // The offset of `p` from the track point at `distance`, in multiples of the radial there.
  float Lateral(const glm::vec3& p, float distance) const;

 private:
  // The sample i with distance[i] <= d < distance[i + 1], clamped to the samples.
  int IndexAt(float d) const;
  float SquaredDistanceTo(int i, const glm::vec3& p) const;
  float Refine(int i, const glm::vec3& p) const;

  platform::Ref<tarvo::Vantor::Gameplay::BezierSpline> spline_;
  glm::vec3 origin_{0.0f};
};

}  // namespace vantor::app
