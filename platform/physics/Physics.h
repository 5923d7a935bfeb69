#pragma once

#include <span>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

// The current engine's physics queries, for code that has no world at hand (world space,
// metres, as PhysicsWorld's). Each throws std::logic_error when the engine has no PhysicsWorld.
struct Physics {
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers) {
    return PhysicsWorld::Get().Raycast(origin, direction, hit, maxDistance, mask);
  }
  static int RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                        std::span<RaycastHit> hits, float maxDistance = kInfiniteDistance,
                        LayerMask mask = kAllLayers) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, hits, maxDistance, mask);
  }
  static int SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           std::span<RaycastHit> hits, float maxDistance = kInfiniteDistance,
                           LayerMask mask = kAllLayers) {
    return PhysicsWorld::Get().SphereCastAll(origin, radius, direction, hits, maxDistance, mask);
  }
  static bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                          const glm::vec3& direction, RaycastHit& hit,
                          float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers) {
    return PhysicsWorld::Get().CapsuleCast(point1, point2, radius, direction, hit, maxDistance,
                                           mask);
  }
  static int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                           LayerMask mask = kAllLayers) {
    return PhysicsWorld::Get().OverlapSphere(center, radius, results, mask);
  }
};

// Registers the physics components and settings types with the content type registry.
void RegisterPhysicsTypes();

}  // namespace platform
