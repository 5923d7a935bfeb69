/*
 * Stateless helpers for directions, rotations and smoothing. FromToRotation, LookRotation and
 * AngleAxis normalize their directions first and answer identity when one they depend on comes
 * back as the zero vector; LookRotation hands over to FromToRotation when up yields no sideways
 * axis. SmoothDamp keeps its progress in the caller's velocity, so the same variable has to be
 * passed back on each step.
 */
#include "platform/core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::math {

glm::vec3 Normalize(const glm::vec3& v) {
  const float length = glm::length(v);
  return length > kNormalizeEpsilon ? v / length : glm::vec3(0.0f);
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 a = Normalize(from), b = Normalize(to);
  if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  const float d = glm::dot(a, b);
  if (d >= 1.0f - 1e-6f) return glm::quat(1, 0, 0, 0);
  // For opposite vectors both 1 + d and the cross product vanish, so this makes a half turn about
  // an axis perpendicular to a. When a lies along x the first cross product is zero and y is used
  // instead.
  if (d <= -1.0f + 1e-6f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(a, b);
  // (1 + d, c) is the half-angle quaternion before scaling: at 90 degrees d is 0 and c has length
  // 1, so w becomes 0.707, the cosine of 45 degrees.
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const glm::vec3 f = Normalize(forward);
  if (f == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  glm::vec3 r = Normalize(glm::cross(up, f));
  if (r == glm::vec3(0.0f)) return FromToRotation(glm::vec3(0, 0, 1), f);
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat Slerp(const glm::quat& a, glm::quat const& bIn, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  glm::quat b = bIn;
  float d = glm::dot(a, b);
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  // Close rotations have a sine near zero, which the weights below divide by, so they blend
  // linearly.
  if (d > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  const glm::vec3 n = Normalize(axis);
  if (n == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(glm::radians(degrees), n);
}

glm::quat Euler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // The rightmost factor acts first: z, then x, then y, about fixed axes.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling it. With smoothTime 1 and deltaTime 0.1, x is 0.2 and e
  // about 0.819; going from 0 to 10 at rest, the result is about 0.17 and velocity about 3.28.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float originalTarget = target;
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // A step that passes the target lands on it and stops, so the value cannot oscillate around it.
  if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
    result = originalTarget;
    velocity = 0.0f;
  }
  return result;
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float maxSpeed, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  glm::vec3 change = current - target;
  const glm::vec3 originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  const float length = glm::length(change);
  // Scaling the whole vector caps the speed without bending the path, as clamping each axis would.
  if (length > maxChange && length > 0.0f) change = change / length * maxChange;
  const glm::vec3 clampedTarget = current - change;
  const glm::vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 result = clampedTarget + (change + temp) * e;
  if (glm::dot(originalTarget - current, result - originalTarget) > 0.0f) {
    result = originalTarget;
    velocity = glm::vec3(0.0f);
  }
  return result;
}

}  // namespace platform::math
