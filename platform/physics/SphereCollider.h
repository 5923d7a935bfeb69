#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere around the centre; scaled by the largest axis of the object's scale.
class SphereCollider final : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  // Metres in the object's local space.
  float radius() const { return radius_; }
  void SetRadius(float radius);

  static void Reflect(content::TypeBuilder<SphereCollider>& b);

 protected:
  glm::vec3 ClosestPointWorld(const glm::vec3& position) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace platform
