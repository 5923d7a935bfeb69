#include "platform/physics/BoxCollider.h"

#include "platform/core/Transform.h"

namespace platform {

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = size;
  ShapeChanged();
}

glm::vec3 BoxCollider::ClosestPointWorld(const glm::vec3& position) const {
  // Clamping in the object's local space is exact, also under non-uniform scale.
  const Transform& t = transform();
  const glm::vec3 local = t.InverseTransformPoint(position) - center_;
  const glm::vec3 half = glm::abs(size_) * 0.5f;
  return t.TransformPoint(glm::clamp(local, -half, half) + center_);
}

}  // namespace platform
