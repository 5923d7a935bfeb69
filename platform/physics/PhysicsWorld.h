#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class Collider;
class Rigidbody;

// The one physics world of an engine, for all loaded scenes. Add it before creating physics
// objects: `engine.AddModule<PhysicsWorld>(settings)`. Each fixed step it takes the poses of
// kinematic bodies and static colliders from their transforms, steps, writes dynamic bodies'
// poses back to their transforms, then sends contact and trigger callbacks.
//
// Queries write into caller-owned buffers and allocate nothing. They see the world as of the
// last step, plus bodies and colliders added since.
class PhysicsWorld final : public EngineModule {
 public:
  explicit PhysicsWorld(std::shared_ptr<const PhysicsSettings> settings = nullptr);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the current engine; Get throws std::logic_error when there is none.
  static PhysicsWorld& Get();
  static PhysicsWorld* TryGet();

  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& gravity);
  bool LayersCollide(int layerA, int layerB) const;
  void SetLayerCollision(int layerA, int layerB, bool collide);
  LayerMask CollisionMask(int layer) const;

  // Logs each step's pair events at info level.
  void SetLogPairEvents(bool on);
  bool logPairEvents() const;

  // Steps the world by dt seconds and delivers the callbacks (the frame loop calls it).
  void FixedStep(float dt) override;

  // The queries take world-space points and metres; `maxDistance` is measured along the
  // normalised direction. A hit's collider stays valid until the end of the frame.
  // First hit along the ray, if any. `direction` need not be normalised.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
               float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider the ray hits, nearest first, at most hits.size(); returns the count.
  int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> hits,
                 float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::Collide);
  // A sphere swept from `origin`; colliders it overlaps at the start are not reported.
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                  RaycastHit& hit, float maxDistance = kInfiniteDistance,
                  LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  int SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                    std::span<RaycastHit> hits, float maxDistance = kInfiniteDistance,
                    LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  // A capsule given by its two sphere centres, swept along `direction`.
  bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                   const glm::vec3& direction, RaycastHit& hit,
                   float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Collide);
  int CapsuleCastAll(const glm::vec3& point1, const glm::vec3& point2, float radius,
                     const glm::vec3& direction, std::span<RaycastHit> hits,
                     float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Collide);
  // Enabled colliders touching the sphere, at most results.size(), in no particular order.
  int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                    LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);

  // The lowest point of whatever can stop a falling body (the bounding boxes of colliders without
  // a body and of kinematic bodies' solids, as of the last step), in metres; +infinity when there
  // is none. Walks the world: for occasional use.
  float StageBottom() const;

  // A count of changes to the solid colliders (one appearing, going, moving or changing shape),
  // for a caller that keeps the answer of a query: with SolidsChangedSince it asks again only
  // where something changed. A count of another world never passes for one of this world's.
  std::uint64_t solidChangeCount();
  // Whether a change to a solid collider since the count was `since` touched the box [min, max],
  // or `since` is too long ago to tell. Scans the changes since: for counts of a frame or so ago.
  bool SolidsChangedSince(std::uint64_t since, const glm::vec3& min, const glm::vec3& max);

  std::size_t bodyCount() const;
  // Appends the bodies in the world (the enabled ones on active objects), without searching
  // the scenes' objects.
  void AppendBodies(std::vector<Rigidbody*>& out) const;
  std::size_t colliderCount() const;
  std::int64_t stepCount() const;
  // How many times a body has been built into Bullet (for tests and benchmarks): once when it
  // joins, once more whenever its colliders or (before the next step or call on it) its settings
  // changed.
  std::int64_t bodyBuildCount() const;
  // How many colliders and bodies the last step synced between transforms and Bullet (for tests
  // and benchmarks): those whose transforms changed, what rides on bodies that moved, and the
  // dynamic bodies Bullet moved. Entries that kept still are not visited.
  std::size_t lastStepSyncCount() const;

  struct Impl;

 private:
  friend class Rigidbody;
  friend class Collider;

  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  void BodySettingsChanged(Rigidbody& body);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void ColliderChanged(Collider& collider);

  glm::vec3 BodyPosition(const Rigidbody& body) const;
  glm::quat BodyRotation(const Rigidbody& body) const;
  void TeleportBody(Rigidbody& body, const glm::vec3* position, const glm::quat* rotation);
  glm::vec3 BodyVelocity(const Rigidbody& body, bool angular) const;
  void SetBodyVelocity(Rigidbody& body, bool angular, const glm::vec3& value);
  void AddBodyForce(Rigidbody& body, bool torque, const glm::vec3& value, ForceMode mode);
  void SetBodySleeping(Rigidbody& body, bool sleeping);
  bool IsBodySleeping(const Rigidbody& body) const;
  void ResyncBodyPose(Rigidbody& body);

  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
