/*
 * Resizes a sphere collider and finds the point of the solid sphere nearest to a world position.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Transform.h"

namespace platform {

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

glm::vec3 SphereCollider::ClosestPointWorld(const glm::vec3& position) const {
  const Transform& t = transform();
  const glm::vec3 centre = t.TransformPoint(center_);
  const float r = std::abs(radius_) * detail::MaxAbsComponent(t.lossyScale());
  const glm::vec3 d = position - centre;
  const float len = glm::length(d);
  // A point inside is its own answer; at r 2 and distance 4, d is halved.
  if (len <= r) return position;
  return centre + d * (r / len);
}

}  // namespace platform
