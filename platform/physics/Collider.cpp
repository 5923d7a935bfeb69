/*
 * Ties a collider's place in the physics world to its component callbacks, and supplies the
 * point-to-segment and point-to-triangle geometry. Enabling looks up the current engine's world;
 * removal and change notices go through world_ instead, so they reach the world that holds the
 * collider. That world clears the pointer when it is destroyed, after which the setters only store
 * their values.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

Collider::~Collider() = default;

void Collider::OnEnable() {
  // Without a world the collider is enabled but unregistered, and no later call here tries again.
  if (PhysicsWorld* world = PhysicsWorld::TryGet()) world->Register(*this);
}

void Collider::OnDisable() {
  if (world_ != nullptr) world_->Unregister(*this);
}

void Collider::OnDestroy() {
  if (world_ != nullptr) world_->Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
  // An unchanged flag returns early, so repeated calls do not make the world process a shape
  // change.
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void Collider::SetMaterial(std::shared_ptr<PhysicMaterial> material) {
  material_ = std::move(material);
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (world_ != nullptr) world_->ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The walk starts at the collider's own object, so a body there wins over one on a parent. A
  // disabled or inactive body is passed over and the search goes on upwards. Nothing is cached, so
  // the answer follows reparenting.
  for (const Transform* t = &transform(); t != nullptr; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
        rb != nullptr && rb->isActiveAndEnabled())
      return rb;
  return nullptr;
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& position) const {
  return ClosestPointWorld(position);
}

namespace detail {

float MaxAbsComponent(const glm::vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A segment of zero length has no direction to project on; a capsule shrunk to a sphere arrives
  // here with a equal to b.
  if (len2 <= 0.0f) return a;
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Real-Time Collision Detection (Ericson), 5.1.5: Voronoi regions of the triangle.
glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                            const glm::vec3& c) {
  // The tests run corner a, corner b, edge ab, corner c, edge ac, edge bc, then the face. Each
  // return relies on the earlier ones having failed, so the order matters.
  const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const glm::vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const glm::vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // va, vb and vc are unscaled corner weights. For a = (0,0,0), b = (4,0,0), c = (0,4,0) and p =
  // (1,1,5) they are 128, 64 and 64, so b and c each weigh 0.25 and the result is (1,1,0).
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace detail
}  // namespace platform
