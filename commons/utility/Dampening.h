#pragma once

#include <glm/glm.hpp>

namespace tarvo::Commons::Utility {

// Per-step smoothing toward a target. `deltaTime` and `smoothTime` are seconds of whatever time
// base the caller steps with; every form defaults to a step of 0.1 s.
class Dampening {
 public:
  static constexpr float kDefaultDeltaTime = 0.1f;

  // target + (current - target) * (1 - deltaTime / smoothTime), per component.
  static float Inertial(float current, float target, float smoothTime,
                        float deltaTime = kDefaultDeltaTime);
  static glm::vec2 Inertial(const glm::vec2& current, const glm::vec2& target, float smoothTime,
                            float deltaTime = kDefaultDeltaTime);
  static glm::vec3 Inertial(const glm::vec3& current, const glm::vec3& target, float smoothTime,
                            float deltaTime = kDefaultDeltaTime);

  // A damped spring step per component: `speed` is read and updated; the result moves by the
  // speed from before the call. With a = 0.36 smoothTime and b = 0.64 smoothTime, the spring's
  // acceleration is -(current - target) / (a b) - (a + b) / (a b) * speed.
  static float Smooth(float current, float target, float& speed, float smoothTime,
                      float deltaTime = kDefaultDeltaTime);
  static glm::vec3 Smooth(const glm::vec3& current, const glm::vec3& target, glm::vec3& speed,
                          float smoothTime, float deltaTime = kDefaultDeltaTime);
};

}  // namespace tarvo::Commons::Utility
