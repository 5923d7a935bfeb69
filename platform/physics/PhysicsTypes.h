#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include <glm/glm.hpp>

namespace platform {

class Collider;
class Rigidbody;
class GameObject;

// Bit i stands for layer i (0..31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask LayerBit(int layer) {
  return LayerMask{1} << layer;
}

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// How AddForce and AddTorque read their vector. Force and Acceleration act over the coming
// step; Impulse and VelocityChange act at once. Acceleration and VelocityChange ignore mass
// (and inertia, for torques).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// One hit of a ray or shape cast. `collider` stays valid until the end of the frame; keep a
// Ref<Collider> to hold it longer.
struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0.0f};   // world units
  glm::vec3 normal{0.0f};  // surface normal of the hit collider, world space
  float distance = 0.0f;   // how far the ray or shape travelled, world units

  Rigidbody* rigidbody() const;
  GameObject* gameObject() const;
};

struct ContactPoint {
  glm::vec3 point{0.0f};  // world space
  // Points from the other collider towards the one receiving the callback.
  glm::vec3 normal{0.0f};
  float separation = 0.0f;  // metres; negative while penetrating
};

// What OnCollisionEnter / OnCollisionStay receive; valid only during the call.
struct Collision {
  Collider* thisCollider = nullptr;
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the body the other collider belongs to, if any
  std::span<const ContactPoint> contacts;

  GameObject* gameObject() const;  // the other collider's object
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const {
    return contacts[static_cast<std::size_t>(index)];
  }
};

}  // namespace platform
