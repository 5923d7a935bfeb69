#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Engine math in the engine's frame: left-handed, y up, z forward, x right; angles in degrees at
// the API surface.
namespace platform::math {

inline constexpr float kNormalizeEpsilon = 1e-5f;

// The zero vector when the length is at most 1e-5.
glm::vec3 Normalize(const glm::vec3& v);

// Rotation whose forward (+z) is `forward` and whose up leans to `up`. A zero forward gives
// identity; a forward parallel to up (or a zero up) gives the shortest rotation from +z.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

// Spherical interpolation the short way; t clamps to 0..1.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
glm::quat Euler(const glm::vec3& degrees);

float Lerp(float a, float b, float t);  // t clamps to 0..1
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);

// Critically damped approach of `target`; updates `velocity`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float maxSpeed, float deltaTime);

}  // namespace platform::math
