/*
 * Moves a value part of the way to its target per call, either by a fixed share of the gap or as a
 * damped spring whose speed the caller keeps between calls.
 */
#include "commons/utility/Dampening.h"

namespace tarvo::Commons::Utility {

// From 0 towards 10 with smoothTime 0.5 and a step of 0.1, the gap shrinks by a fifth and the
// result is 2. A step equal to smoothTime lands on the target, a longer one passes it; smoothTime
// must not be zero.
float Dampening::Inertial(float current, float target, float smoothTime, float deltaTime) {
  return target + (current - target) * (1.0f - deltaTime / smoothTime);
}

glm::vec2 Dampening::Inertial(const glm::vec2& current, const glm::vec2& target, float smoothTime,
                              float deltaTime) {
  return {Inertial(current.x, target.x, smoothTime, deltaTime),
          Inertial(current.y, target.y, smoothTime, deltaTime)};
}

glm::vec3 Dampening::Inertial(const glm::vec3& current, const glm::vec3& target, float smoothTime,
                              float deltaTime) {
  return {Inertial(current.x, target.x, smoothTime, deltaTime),
          Inertial(current.y, target.y, smoothTime, deltaTime),
          Inertial(current.z, target.z, smoothTime, deltaTime)};
}

float Dampening::Smooth(float current, float target, float& speed, float smoothTime,
                        float deltaTime) {
  const float a = 0.36f * smoothTime;
  const float b = 0.64f * smoothTime;
  const float k = a * b;
  const float previousSpeed = speed;
  // From rest at 0 towards 1 with smoothTime 1 and a step of 0.1, k is 0.2304 and speed becomes
  // about 0.434, yet this call still returns 0; the next one moves by about 0.043.
  speed = speed + (-(current - target) / k - (a + b) / k * speed) * deltaTime;
  return current + previousSpeed * deltaTime;
}

glm::vec3 Dampening::Smooth(const glm::vec3& current, const glm::vec3& target, glm::vec3& speed,
                            float smoothTime, float deltaTime) {
  return {Smooth(current.x, target.x, speed.x, smoothTime, deltaTime),
          Smooth(current.y, target.y, speed.y, smoothTime, deltaTime),
          Smooth(current.z, target.z, speed.z, smoothTime, deltaTime)};
}

}  // namespace tarvo::Commons::Utility
