#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere around the centre; scaled by the largest axis of the object's scale.
class SphereCollider final : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }
  void SetRadius(float radius);

  static void Reflect(content::TypeBuilder<SphereCollider>& b) {
    b.Base<Collider>();
    b.Field("radius", &SphereCollider::radius_);
  }

 protected:
  glm::vec3 ClosestPointWorld(const glm::vec3& position) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace platform
