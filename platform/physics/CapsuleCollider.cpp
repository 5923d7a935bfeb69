/*
 * Turns a capsule's local radius, height and axis into a world-space segment and radius, then
 * finds nearest points from those two. The setters store their value first and call ShapeChanged
 * after it, so a world holding the collider is told once the new value is in place. Signs of
 * radius, height and scale are dropped when measuring, not when storing.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Transform.h"

namespace platform {

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) throw std::out_of_range("capsule direction must be 0, 1 or 2");
  direction_ = axis;
  ShapeChanged();
}

// The larger scale across the capsule wins, so it stays round: radius 0.5, direction 1 and scale
// (2, 1, 3) give 1.5.
float CapsuleCollider::WorldRadius() const {
  const glm::vec3 s = glm::abs(transform().lossyScale());
  float radial = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != direction_) radial = std::max(radial, s[i]);
  return std::abs(radius_) * radial;
}

void CapsuleCollider::WorldSegment(glm::vec3& a, glm::vec3& b) const {
  const Transform& t = transform();
  const glm::vec3 s = glm::abs(t.lossyScale());
  const float r = WorldRadius();
  // Caps are part of the height: height 2, radius 0.5 and scale 1 leave half = 0.5. A shorter
  // capsule clamps to 0, which makes a and b coincide as a sphere.
  const float half = std::max(std::abs(height_) * s[direction_] * 0.5f - r, 0.0f);
  glm::vec3 axis(0.0f);
  axis[direction_] = 1.0f;
  const glm::vec3 centre = t.TransformPoint(center_);
  const glm::vec3 dir = t.rotation() * axis;
  a = centre - dir * half;
  b = centre + dir * half;
}

glm::vec3 CapsuleCollider::ClosestPointWorld(const glm::vec3& position) const {
  glm::vec3 a, b;
  WorldSegment(a, b);
  const float r = WorldRadius();
  const glm::vec3 onAxis = detail::ClosestOnSegment(position, a, b);
  const glm::vec3 d = position - onAxis;
  const float len = glm::length(d);
  // Returning here also keeps the division below from a zero length, since r is never negative.
  if (len <= r) return position;
  return onAxis + d * (r / len);
}

}  // namespace platform
