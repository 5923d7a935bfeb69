#pragma once

#include <glm/glm.hpp>

namespace tarvo::Vantor::Gameplay {

// What the camera follows: a point on the track with its frame, in world space.
class ICameraTrackable {
 public:
  virtual ~ICameraTrackable() = default;
  virtual glm::vec3 Position() const = 0;
  // Unit tangent of the track.
  virtual glm::vec3 Forward() const = 0;
  // The track's up direction (its normal).
  virtual glm::vec3 Upwards() const = 0;
};

}  // namespace tarvo::Vantor::Gameplay
