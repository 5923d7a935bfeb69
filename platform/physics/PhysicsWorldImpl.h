#pragma once

// The inside of PhysicsWorld, shared by its source files and seen by no other folder: the
// entries standing for colliders and bodies, their Bullet objects, and the world's state.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {
namespace detail {

enum ProxyFlag : std::uint8_t { kTrigger = 1, kHasBody = 2, kDynamic = 4 };

struct ColliderEntry;
struct BodyEntry;
struct TransformWatch;

// What a Bullet collision object stands for; its user pointer.
struct ProxyInfo {
  ColliderEntry* collider = nullptr;  // the own object of one collider
  BodyEntry* body = nullptr;          // a body's compound of convex solid colliders
  const void* owner = nullptr;        // objects with the same owner never pair
  std::uint8_t flags = 0;
};

struct ColliderEntry {
  Collider* collider = nullptr;
  std::uint32_t slot = 0;
  std::uint32_t serial = 0;  // changes whenever the collider leaves the world
  BodyEntry* owner = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::shared_ptr<const CollisionMesh> mesh;
  // See HasOwnObject. A kinematic rigid body when it is a solid riding on a body (so what rests
  // on it feels the body's motion), else a plain collision object.
  std::unique_ptr<btCollisionObject> object;
  ProxyInfo proxy;
  btTransform local = btTransform::getIdentity();  // pose in the owner body's frame
  std::uint64_t poseVersion = ~std::uint64_t{0};
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool trigger = false;
  bool inWorld = false;
  bool objectIsBody = false;
  // Its pose changed since the step last took it (then it is in Impl::movedColliders).
  bool moved = false;
  bool listedMoved = false;
  // See SleepStill: the last step in which the object moved, and whether it sleeps since.
  std::int64_t movedStep = -1;
  bool still = false;
  bool listedAwake = false;  // in Impl::awakeColliders
  bool listedPlace = false;  // in Impl::placing
  TransformWatch* watch = nullptr;
  ColliderEntry* nextWatched = nullptr;  // the next collider on the same transform
};

// Tells the world which bodies Bullet moved in a step: Bullet hands the pose of each awake
// dynamic body to its motion state.
struct BodyMotion final : btMotionState {
  PhysicsWorld::Impl* impl = nullptr;
  BodyEntry* entry = nullptr;
  void getWorldTransform(btTransform& pose) const override;
  void setWorldTransform(const btTransform& pose) override;
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::uint32_t slot = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> colliders;
  std::vector<ColliderEntry*> solids;  // compound children, by child index
  ProxyInfo proxy;
  // The settings the Bullet body was built with; the component's own may be newer.
  RigidbodySettings applied;
  std::uint64_t poseVersion = ~std::uint64_t{0};
  bool inWorld = false;
  // In Bullet's world too: a kinematic body without solid shapes touches nothing and nothing
  // hits it, so it stays out (only what rides on it needs its pose) and its speed is worked out
  // in Step.
  bool inBullet = false;
  bool kinematic = false;  // applied.isKinematic, as built
  bool direct = false;     // the one solid shape is the body's shape, no compound
  bool settingsChanged = false;
  std::int64_t movedStep = -1;  // see SleepStill
  bool still = false;
  bool listedAwake = false;  // in Impl::awakeBodies
  bool listedSync = false;   // in Impl::syncBodies
  TransformWatch* watch = nullptr;
  BodyMotion motion;
  // The inverse of its transform's pose, worked out in the step inverseStep for what rides on it.
  btTransform inverse;
  std::int64_t inverseStep = -1;
};

// The colliders and the body on one transform, and whether its pose changed since the step last
// read it (then it is in Impl::changedWatches).
struct TransformWatch final : PoseListener {
  PhysicsWorld::Impl* impl = nullptr;
  Transform* transform = nullptr;
  ColliderEntry* colliders = nullptr;
  BodyEntry* body = nullptr;
  bool queued = false;
  void PoseChanged(Transform& t) override;
};

// Entries are made in batches, the first big enough for a full level, each later one as big as
// all before it; a body's lists start with room for a few colliders.
constexpr std::size_t kFirstColliderBatch = 512;
constexpr std::size_t kFirstBodyBatch = 256;
constexpr std::size_t kEntryListRoom = 8;

// How long a body stays under Bullet's sleeping speeds before it sleeps (Bullet's setting is
// process-wide; every world sets the same value).
constexpr btScalar kSecondsToSleep = 0.5f;

// Contact points farther apart than this do not count as touching.
constexpr btScalar kTouchDistance = 0.005f;
constexpr float kMaxQueryDistance = 1.0e5f;

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

inline btTransform ObjectPose(const Transform& t) {
  return btTransform(ToBt(glm::normalize(t.rotation())), ToBt(t.position()));
}

// World pose of a collider's shape: its object's pose moved by the (scaled) centre.
inline btTransform ColliderPose(const Collider& c, const glm::vec3& scale) {
  return ObjectPose(c.transform()) *
         btTransform(btQuaternion::getIdentity(), ToBt(c.center() * scale));
}

inline ProxyInfo* InfoOf(const btCollisionObject* o) {
  return o == nullptr ? nullptr : static_cast<ProxyInfo*>(o->getUserPointer());
}

// The collider a Bullet object and a child index stand for. Bullet reports a compound child's
// index only for convex children (a triangle mesh reports its triangle's), which is why no
// triangle mesh is ever a compound child.
inline ColliderEntry* Resolve(const ProxyInfo* info, int childIndex) {
  if (info == nullptr) return nullptr;
  if (info->collider != nullptr) return info->collider;
  if (info->body == nullptr) return nullptr;
  const auto& solids = info->body->solids;
  if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < solids.size())
    return solids[static_cast<std::size_t>(childIndex)];
  return solids.size() == 1 ? solids[0] : nullptr;
}

inline bool IsDynamic(const ColliderEntry& e) {
  return e.owner != nullptr && !e.owner->kinematic;
}

// Static colliders, triggers and triangle meshes (only kinematic bodies keep them concave) are
// Bullet objects of their own; the other solids of a body are children of its compound.
inline bool HasOwnObject(const ColliderEntry& e) {
  return e.owner == nullptr || e.trigger || (e.shape && e.shape->isConcave());
}

// Slots in use, a bit each: the step visits live entries in slot order without reading free ones.
class SlotSet {
 public:
  void Grow(std::size_t slots) { words_.resize((slots + 63) / 64, 0); }
  void Insert(std::uint32_t slot) { words_[slot / 64] |= std::uint64_t{1} << (slot % 64); }
  void Erase(std::uint32_t slot) { words_[slot / 64] &= ~(std::uint64_t{1} << (slot % 64)); }
  // Calls visit(slot) for each slot in use, lowest first. A slot freed during the walk may still
  // be visited once; one taken during it may be missed.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t w = 0; w < words_.size(); ++w)
      for (std::uint64_t word = words_[w]; word != 0; word &= word - 1)
        visit(static_cast<std::size_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
  }

 private:
  std::vector<std::uint64_t> words_;
};

inline bool SameTransform(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// Not a trigger: something contacts, casts and falling bodies meet.
inline bool IsSolid(const btCollisionObject& o) {
  return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
}

// The boxes where solid collision objects appeared, went, moved or changed shape, newest last:
// a query whose region none of the boxes logged since it was answered would be answered alike.
// Counts start at a number of this world's own, so a count from another world is never recent.
class SolidChangeLog {
 public:
  SolidChangeLog();
  void Add(const btVector3& min, const btVector3& max);
  // An object's broadphase box with its box at its pose now (nothing for a trigger): called
  // before and after the layer changes its pose or shape, and after a step for what Bullet moved.
  void Add(const btCollisionObject& o);
  std::uint64_t count() const { return count_; }
  // Whether a box logged at or after `since` overlaps [min, max], or `since` is not of this log's
  // recent past.
  bool Touches(std::uint64_t since, const btVector3& min, const btVector3& max) const;

 private:
  struct Box {
    btVector3 min, max;
  };
  static constexpr std::size_t kRoom = 4096;
  std::vector<Box> boxes_;  // a ring of kRoom
  std::uint64_t first_, count_;
};

// Bullet's broadphase, telling the log what enters it, leaves it and moves in it.
class LoggingBroadphase final : public btDbvtBroadphase {
 public:
  explicit LoggingBroadphase(SolidChangeLog& log) : log_(log) {}
  btBroadphaseProxy* createProxy(const btVector3& min, const btVector3& max, int shapeType,
                                 void* object, int group, int mask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max,
               btDispatcher* dispatcher) override;

 private:
  SolidChangeLog& log_;
};

// Pairs that can neither respond nor report are kept out of the pair cache.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PairKey {
  std::uint32_t a, serialA, b, serialB;
  auto Tie() const { return std::tie(a, serialA, b, serialB); }
  bool operator<(const PairKey& o) const { return Tie() < o.Tie(); }
  bool operator==(const PairKey& o) const { return Tie() == o.Tie(); }
};

// Two colliders touching in one step; their contact points are contacts[first, first + count).
struct Pair {
  PairKey key;
  bool trigger;
  std::uint32_t first;
  std::uint32_t count;
};

enum class EventType { TriggerEnter, TriggerExit, CollisionEnter, CollisionStay };

struct PairEvent {
  EventType type;
  PairKey key;
  std::uint32_t first;
  std::uint32_t count;
};

}  // namespace detail

struct PhysicsWorld::Impl {
  using BodyEntry = detail::BodyEntry;
  using ColliderEntry = detail::ColliderEntry;

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  detail::SolidChangeLog solidChanges;
  detail::LoggingBroadphase broadphase{solidChanges};
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  detail::PairFilter filter;
  btSphereShape placeholder{0.05f};  // the shape of a body without compound children
  btSphereShape overlapShape{1.0f};
  btCollisionObject overlapObject;

  std::shared_ptr<const PhysicsSettings> settings;
  std::array<LayerMask, 32> matrix{};
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  bool logEvents = false;
  std::int64_t steps = 0;
  std::int64_t bodyBuilds = 0;
  std::uint64_t destroyRequestsSeen = 0;
  std::uint64_t layerChangesSeen = 0;
  std::size_t lastSyncCount = 0;

  // Entries by slot, held in batches (see GrowColliderPool); a free slot's entry stays for reuse.
  std::vector<ColliderEntry*> colliders;
  std::vector<std::uint32_t> freeColliders;
  std::vector<std::unique_ptr<ColliderEntry[]>> colliderBatches;
  std::vector<BodyEntry*> bodies;
  std::vector<std::uint32_t> freeBodies;
  std::vector<std::unique_ptr<BodyEntry[]>> bodyBatches;
  std::size_t liveColliders = 0;
  std::size_t liveBodies = 0;
  detail::SlotSet colliderSlots;
  detail::SlotSet bodySlots;
  // Bodies whose component settings changed since they were built; may hold stale entries.
  std::vector<BodyEntry*> changedBodies;

  // What the step syncs, so that its cost follows what moves (each list may hold entries freed
  // since; each has room for every entry of the pools). Transforms whose pose changed:
  std::vector<detail::TransformWatch*> changedWatches;
  std::vector<detail::TransformWatch*> draining;
  std::vector<detail::TransformWatch*> freeWatches;
  std::vector<std::unique_ptr<detail::TransformWatch[]>> watchBatches;
  std::size_t watchCount = 0;
  // Colliders whose pose changed and which the step has not placed yet.
  std::vector<ColliderEntry*> movedColliders;
  std::vector<ColliderEntry*> changedColliders;
  std::vector<ColliderEntry*> placing;
  // Bodies whose transform or solid children moved this step; dynamic bodies Bullet moved in the
  // last step; kinematic bodies and colliders that move when told and are not asleep.
  std::vector<BodyEntry*> syncBodies;
  std::vector<BodyEntry*> activeBodies;
  std::vector<BodyEntry*> awakeBodies;
  std::vector<ColliderEntry*> awakeColliders;

  std::vector<detail::Pair> current;
  std::vector<detail::Pair> previous;
  std::vector<ContactPoint> contacts;
  std::vector<ContactPoint> flipped;
  std::vector<detail::PairEvent> events;
  std::vector<ColliderEntry*> reassign;
  std::vector<BodyEntry*> touchedBodies;
  std::vector<Transform*> walk;
  std::vector<Collider*> found;

  explicit Impl(PhysicsWorld& o);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // World settings (PhysicsWorld.cpp).
  void UseSettings(std::shared_ptr<const PhysicsSettings> s);
  void SetGravity(const glm::vec3& g);
  void ApplyGravity(BodyEntry& b);
  void RefilterAll();
  LayerMask Row(int layer) const { return matrix[static_cast<std::size_t>(layer)]; }

  // Shapes (PhysicsWorldShapes.cpp): the collider's shape at its scale, or none.
  void BuildShape(ColliderEntry& e);

  // Colliders and who owns them (PhysicsWorldColliders.cpp).
  void RegisterCollider(Collider& c);
  void UnregisterCollider(Collider& c);
  // Adds a batch of free entries, so that switching objects on during play seldom allocates.
  void GrowColliderPool();
  BodyEntry* FindOwner(const Collider& c) const;
  void Reassign(ColliderEntry& e, BodyEntry* to, bool rebuildNew);
  void ShapeChangedNow(ColliderEntry& e);
  void AddOwnObject(ColliderEntry& e);
  void RemoveOwnObject(ColliderEntry& e);
  btTransform OwnPose(ColliderEntry& e);
  void CollectCollidersBelow(Transform& root);

  // Bodies (PhysicsWorldBodies.cpp).
  void RegisterBody(Rigidbody& rb);
  void UnregisterBody(Rigidbody& rb);
  void GrowBodyPool();
  void RebuildBody(BodyEntry& b);
  void LeaveWorld(BodyEntry& b);  // out of this world (and Bullet's, if it was there)
  void MarkSettingsChanged(BodyEntry& b);
  // Rebuilds a body whose settings changed; the rest of the layer calls it before it reads or
  // drives a body, so settings hold for the next call and many changes cost one rebuild.
  void ApplyBodySettings(BodyEntry& b) {
    if (b.settingsChanged) RebuildWithNewSettings(b);
  }
  void ApplyChangedBodySettings() {
    if (!changedBodies.empty()) ApplyAllChangedBodySettings();
  }
  void RebuildWithNewSettings(BodyEntry& b);
  void ApplyAllChangedBodySettings();
  void Teleport(BodyEntry& b, const glm::vec3* position, const glm::quat* rotation);

  // The step (PhysicsWorldStep.cpp).
  void Step(float dt);
  void SyncBeforeStep();
  // Kinematic bodies, what rides on them and bodiless triggers move only when told. One that
  // kept still through a step (so Bullet has worked out its speed as zero) sleeps until it moves
  // again, which spares Bullet its speed and bounds every step. Asleep, it no longer keeps
  // the bodies touching it awake.
  void SleepStill();
  void MarkMoved(BodyEntry& b);
  void MarkMoved(ColliderEntry& e);
  void WriteBack();
  // The lists above (PhysicsWorldSync.cpp).
  void GrowWatchPool();
  void Watch(ColliderEntry& e);
  void Watch(BodyEntry& b);
  void Unwatch(ColliderEntry& e);
  void Unwatch(BodyEntry& b);
  detail::TransformWatch& WatchOf(Transform& t);
  void ReleaseIfUnused(detail::TransformWatch& w);
  void MarkPoseChanged(ColliderEntry& e);
  void ListAwake(BodyEntry& b);
  void ListAwake(ColliderEntry& e);
  void ListSync(BodyEntry& b);
  void ListPlace(ColliderEntry& e);
  // Bodies and colliders on their way out (destroyed this frame) leave now.
  void RemoveDestroyingBodies();
  void DrainChangedWatches(bool listColliders);
  // Takes a collider's pose; with checkAll, also its pending destroy and its layer.
  void SyncCollider(ColliderEntry& e, bool checkAll);
  void ListRiders(BodyEntry& b);
  void SyncBodies();
  void PlaceOwnObjects();

  // Contact pairs and their callbacks (PhysicsWorldContacts.cpp).
  void CollectPairs();
  bool Touches(const ColliderEntry* a, const ColliderEntry* b) const;
  bool KeyAlive(const detail::PairKey& k) const;
  void DiffPairs();
  void Deliver();
  template <class Call>
  void SendTo(const detail::PairEvent& ev, bool second, Collider& self, std::uint8_t callback,
              Call&& call);
  bool Listens(const detail::PairEvent& ev, bool second, const Collider& self,
               std::uint8_t callback) const;

  // Queries (PhysicsWorldQueries.cpp).
  int Sweep(const btConvexShape& shape, const btQuaternion& rotation, const glm::vec3& origin,
            const glm::vec3& direction, float maxDistance, LayerMask mask, QueryTriggers triggers,
            RaycastHit* first, std::span<RaycastHit> all);
  int Ray(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask mask,
          QueryTriggers triggers, RaycastHit* first, std::span<RaycastHit> all);
  int Capsule(const glm::vec3& p1, const glm::vec3& p2, float radius, const glm::vec3& direction,
              float maxDistance, LayerMask mask, QueryTriggers triggers, RaycastHit* first,
              std::span<RaycastHit> all);
  int Overlap(const glm::vec3& centre, float radius, std::span<Collider*> results, LayerMask mask,
              QueryTriggers triggers);
};

}  // namespace platform
