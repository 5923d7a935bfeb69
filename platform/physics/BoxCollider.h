#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// An oriented box of `size` (local units, full edge lengths) around the centre.
class BoxCollider final : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Box; }
  const glm::vec3& size() const { return size_; }
  void SetSize(const glm::vec3& size);

  static void Reflect(content::TypeBuilder<BoxCollider>& b);

 protected:
  glm::vec3 ClosestPointWorld(const glm::vec3& position) const override;

 private:
  glm::vec3 size_{1.0f};
};

}  // namespace platform
