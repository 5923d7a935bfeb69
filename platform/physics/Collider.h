#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/physics/PhysicMaterial.h"

namespace platform {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderEntry;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// A shape on an object. It belongs to the nearest Rigidbody at or above its object (several
// colliders make one compound body), else it is static. It is in the world while it is enabled
// on an active object; disabling it ends all of its contacts and trigger overlaps at once.
class Collider : public Component {
 public:
  ~Collider() override;

  virtual ColliderShape shape() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Offset of the shape in the object's local space (scaled with the object).
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  // Null means the default surface (friction 0.6, no bounce).
  const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
  void SetMaterial(std::shared_ptr<PhysicMaterial> material);
  float friction() const { return material_ ? material_->friction : 0.6f; }
  float bounciness() const { return material_ ? material_->bounciness : 0.0f; }

  // The body this collider moves with, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;

  // The point of the collider nearest to `position` (world space); `position` itself when it
  // lies inside a box, sphere or capsule.
  glm::vec3 ClosestPoint(const glm::vec3& position) const;

  static void Reflect(content::TypeBuilder<Collider>& b);

 protected:
  Collider() = default;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Shape parameters changed: the world rebuilds the shape.
  void ShapeChanged();
  virtual glm::vec3 ClosestPointWorld(const glm::vec3& position) const = 0;

  bool isTrigger_ = false;
  glm::vec3 center_{0.0f};
  std::shared_ptr<PhysicMaterial> material_;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  detail::ColliderEntry* entry_ = nullptr;
};

// Helpers shared by the shape classes.
namespace detail {
float MaxAbsComponent(const glm::vec3& v);
// The point on segment ab nearest to p.
glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                            const glm::vec3& c);
}  // namespace detail

}  // namespace platform
