#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A capsule around the centre along a local axis (0 = x, 1 = y, 2 = z); `height` is the full
// length including both caps, never less than twice the radius.
class CapsuleCollider final : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  // Metres in the object's local space, scaled with the object like the centre.
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  void SetDirection(int axis);  // throws std::out_of_range outside 0..2

  // World radius (metres) and the two cap centres in world space.
  float WorldRadius() const;
  void WorldSegment(glm::vec3& a, glm::vec3& b) const;

  static void Reflect(content::TypeBuilder<CapsuleCollider>& b);

 protected:
  glm::vec3 ClosestPointWorld(const glm::vec3& position) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace platform
