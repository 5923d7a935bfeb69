#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {
namespace detail {

enum ProxyFlag : std::uint8_t { kTrigger = 1, kHasBody = 2, kDynamic = 4 };

struct ColliderEntry;
struct BodyEntry;

// What a Bullet collision object stands for; its user pointer.
struct ProxyInfo {
  ColliderEntry* collider = nullptr;  // the own object of one collider
  BodyEntry* body = nullptr;          // a body's compound of solid colliders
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
  // Static colliders and triggers are objects of their own; solid colliders of a body are
  // children of its compound.
  std::unique_ptr<btCollisionObject> object;
  ProxyInfo proxy;
  btTransform local = btTransform::getIdentity();  // pose in the owner body's frame
  std::uint64_t poseVersion = ~std::uint64_t{0};
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool trigger = false;
  bool inWorld = false;
  bool moved = true;
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::uint32_t slot = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> colliders;
  std::vector<ColliderEntry*> solids;  // compound children, by child index
  ProxyInfo proxy;
  std::uint64_t poseVersion = ~std::uint64_t{0};
  bool inWorld = false;
  bool kinematic = false;
  bool direct = false;  // the one solid shape is the body's shape, no compound
};

}  // namespace detail

using detail::BodyEntry;
using detail::ColliderEntry;
using detail::ProxyInfo;

namespace {

// Contact points farther apart than this do not count as touching.
constexpr btScalar kTouchDistance = 0.005f;
constexpr float kMaxQueryDistance = 1.0e5f;

btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

btTransform ObjectPose(const Transform& t) {
  return btTransform(ToBt(glm::normalize(t.rotation())), ToBt(t.position()));
}

// World pose of a collider's shape: its object's pose moved by the (scaled) centre.
btTransform ColliderPose(const Collider& c, const glm::vec3& scale) {
  return ObjectPose(c.transform()) *
         btTransform(btQuaternion::getIdentity(), ToBt(c.center() * scale));
}

ProxyInfo* InfoOf(const btCollisionObject* o) {
  return o == nullptr ? nullptr : static_cast<ProxyInfo*>(o->getUserPointer());
}

ColliderEntry* Resolve(const ProxyInfo* info, int childIndex) {
  if (info == nullptr) return nullptr;
  if (info->collider != nullptr) return info->collider;
  if (info->body == nullptr) return nullptr;
  const auto& solids = info->body->solids;
  if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < solids.size())
    return solids[static_cast<std::size_t>(childIndex)];
  return solids.size() == 1 ? solids[0] : nullptr;
}

bool IsDynamic(const ColliderEntry& e) {
  return e.owner != nullptr && !e.owner->kinematic;
}

bool SameTransform(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

float DampingFromDrag(float drag) {
  return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

// Pairs that can neither respond nor report are kept out of the pair cache.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
      return false;
    const ProxyInfo* a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const ProxyInfo* b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (a == nullptr || b == nullptr) return true;
    if (a->owner != nullptr && a->owner == b->owner) return false;
    const std::uint8_t any = a->flags | b->flags;
    if ((any & detail::kTrigger) != 0) return (any & detail::kHasBody) != 0;
    return (any & detail::kDynamic) != 0;
  }
};

struct PairKey {
  std::uint32_t a, serialA, b, serialB;
  auto Tie() const { return std::tie(a, serialA, b, serialB); }
  bool operator<(const PairKey& o) const { return Tie() < o.Tie(); }
  bool operator==(const PairKey& o) const { return Tie() == o.Tie(); }
};

struct Pair {
  PairKey key;
  bool trigger;
  std::uint32_t first;
  std::uint32_t count;
};

enum class EventType { TriggerEnter, TriggerExit, CollisionEnter, CollisionStay };

const char* EventName(EventType t) {
  switch (t) {
    case EventType::TriggerEnter:
      return "TriggerEnter";
    case EventType::TriggerExit:
      return "TriggerExit";
    case EventType::CollisionEnter:
      return "CollisionEnter";
    case EventType::CollisionStay:
      return "CollisionStay";
  }
  return "?";
}

struct PairEvent {
  EventType type;
  PairKey key;
  std::uint32_t first;
  std::uint32_t count;
};

struct QueryFilter {
  LayerMask mask;
  bool triggers;
  bool Accept(const ColliderEntry* e) const {
    return e != nullptr && e->collider != nullptr && !e->collider->IsDestroying() &&
           (LayerBit(e->layer) & mask) != 0 && (triggers || !e->trigger);
  }
  bool Passes(const btBroadphaseProxy* proxy) const {
    return (static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
};

// Keeps the nearest hits, one per collider.
struct HitList {
  std::span<RaycastHit> out;
  int count = 0;
  void Add(const RaycastHit& hit) {
    for (int i = 0; i < count; ++i)
      if (out[static_cast<std::size_t>(i)].collider == hit.collider) {
        if (hit.distance < out[static_cast<std::size_t>(i)].distance)
          out[static_cast<std::size_t>(i)] = hit;
        return;
      }
    if (static_cast<std::size_t>(count) < out.size()) {
      out[static_cast<std::size_t>(count++)] = hit;
      return;
    }
    int farthest = -1;
    for (int i = 0; i < count; ++i)
      if (farthest < 0 || out[static_cast<std::size_t>(i)].distance >
                              out[static_cast<std::size_t>(farthest)].distance)
        farthest = i;
    if (farthest >= 0 && hit.distance < out[static_cast<std::size_t>(farthest)].distance)
      out[static_cast<std::size_t>(farthest)] = hit;
  }
  void Sort() {
    std::sort(out.begin(), out.begin() + count,
              [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  }
};

struct RayQuery final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  btVector3 from, to;
  float length;
  HitList* all = nullptr;  // null: closest hit only
  RaycastHit closest;

  RayQuery(QueryFilter f, const btVector3& a, const btVector3& b, float len)
      : filter(f), from(a), to(b), length(len) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Resolve(InfoOf(r.m_collisionObject), index);
    if (!filter.Accept(e)) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace
            ? r.m_hitNormalLocal
            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = e->collider;
    hit.point = ToGlm(from.lerp(to, r.m_hitFraction));
    hit.normal = ToGlm(normal.normalized());
    hit.distance = r.m_hitFraction * length;
    if (all != nullptr) {
      all->Add(hit);
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;
    }
    closest = hit;
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

struct SweepQuery final : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  float length;
  HitList* all = nullptr;
  RaycastHit closest;
  bool found = false;

  SweepQuery(QueryFilter f, float len) : filter(f), length(len) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Resolve(InfoOf(r.m_hitCollisionObject), index);
    if (!filter.Accept(e)) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace
            ? r.m_hitNormalLocal
            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = e->collider;
    hit.point = ToGlm(r.m_hitPointLocal);  // Bullet reports sweep hit points in world space
    hit.normal = ToGlm(normal.normalized());
    hit.distance = r.m_hitFraction * length;
    if (all != nullptr) {
      all->Add(hit);
      return m_closestHitFraction;
    }
    closest = hit;
    found = true;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

struct OverlapQuery final : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* self;
  std::span<Collider*> out;
  int count = 0;

  OverlapQuery(QueryFilter f, const btCollisionObject* s, std::span<Collider*> o)
      : filter(f), self(s), out(o) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() > 0.0f) return 0;
    const bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other =
        selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderEntry* e = Resolve(InfoOf(other), selfFirst ? i1 : i0);
    if (!filter.Accept(e)) return 0;
    for (int i = 0; i < count; ++i)
      if (out[static_cast<std::size_t>(i)] == e->collider) return 0;
    if (static_cast<std::size_t>(count) < out.size())
      out[static_cast<std::size_t>(count++)] = e->collider;
    return 0;
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  btSphereShape placeholder{0.05f};  // the shape of a body without solid colliders
  btSphereShape overlapShape{1.0f};
  btCollisionObject overlapObject;

  std::shared_ptr<const PhysicsSettings> settings;
  std::array<LayerMask, 32> matrix{};
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  bool logEvents = false;
  std::int64_t steps = 0;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::uint32_t> freeColliders;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::uint32_t> freeBodies;
  std::size_t liveColliders = 0;
  std::size_t liveBodies = 0;

  std::vector<Pair> current;
  std::vector<Pair> previous;
  std::vector<ContactPoint> contacts;
  std::vector<ContactPoint> flipped;
  std::vector<PairEvent> events;
  std::vector<ColliderEntry*> reassign;
  std::vector<BodyEntry*> touchedBodies;
  std::vector<Transform*> walk;
  std::vector<Collider*> found;

  explicit Impl(PhysicsWorld& o) : owner(o) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);
    world.setGravity(ToBt(gravity));
    overlapObject.setCollisionShape(&overlapShape);
    // Room for a busy scene, so steady play does not grow these.
    current.reserve(2048);
    previous.reserve(2048);
    contacts.reserve(4096);
    flipped.reserve(16);
    events.reserve(2048);
  }

  ~Impl() {
    for (auto& b : bodies)
      if (b->rb != nullptr) {
        b->rb->entry_ = nullptr;
        b->rb->world_ = nullptr;
      }
    for (auto& c : colliders)
      if (c->collider != nullptr) {
        c->collider->entry_ = nullptr;
        c->collider->world_ = nullptr;
      }
    for (auto& c : colliders)
      if (c->inWorld) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
  }

  void ApplySettings(std::shared_ptr<const PhysicsSettings> s) {
    settings = s ? std::move(s) : std::make_shared<PhysicsSettings>();
    matrix = settings->CollisionMatrix();
    logEvents = settings->logPairEvents;
    SetGravity(settings->gravity);
    RefilterAll();
  }

  void SetGravity(const glm::vec3& g) {
    gravity = g;
    world.setGravity(ToBt(g));
    for (auto& b : bodies)
      if (b->rb != nullptr && b->body) ApplyGravity(*b);
  }

  void ApplyGravity(BodyEntry& b) {
    const bool on = b.rb->useGravity() && !b.kinematic;
    b.body->setGravity(on ? ToBt(gravity) : btVector3(0, 0, 0));
  }

  void RefilterAll() {
    for (auto& b : bodies)
      if (b->rb != nullptr) RebuildBody(*b);
    for (auto& c : colliders)
      if (c->collider != nullptr && c->owner == nullptr) AddOwnObject(*c);
  }

  LayerMask Row(int layer) const { return matrix[static_cast<std::size_t>(layer)]; }

  // ---- shapes -----------------------------------------------------------------------------

  void BuildShape(ColliderEntry& e) {
    e.shape.reset();
    e.meshArray.reset();
    e.mesh.reset();
    const Collider& c = *e.collider;
    const glm::vec3 s = glm::abs(e.scale);
    switch (c.shape()) {
      case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        const glm::vec3 half = glm::max(glm::abs(box.size()) * s * 0.5f, glm::vec3(1e-4f));
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        shape->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        e.shape = std::move(shape);
        break;
      }
      case ColliderShape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(c);
        const float r = std::max(std::abs(sphere.radius()) * detail::MaxAbsComponent(s), 1e-4f);
        e.shape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        const int axis = capsule.direction();
        float radial = 0.0f;
        for (int i = 0; i < 3; ++i)
          if (i != axis) radial = std::max(radial, s[i]);
        const float r = std::max(std::abs(capsule.radius()) * radial, 1e-4f);
        const float h = std::max(std::abs(capsule.height()) * s[axis] - 2.0f * r, 0.0f);
        if (axis == 0)
          e.shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 2)
          e.shape = std::make_unique<btCapsuleShapeZ>(r, h);
        else
          e.shape = std::make_unique<btCapsuleShape>(r, h);
        break;
      }
      case ColliderShape::Mesh: {
        const auto& meshCollider = static_cast<const MeshCollider&>(c);
        std::shared_ptr<const CollisionMesh> mesh = meshCollider.mesh();
        if (!mesh || mesh->triangleCount() == 0 || mesh->positions.empty()) break;
        for (std::uint32_t i : mesh->indices)
          if (i >= mesh->positions.size()) {
            log::Warning("MeshCollider on '{}': triangle index {} is out of range",
                         c.gameObject().name(), i);
            return;
          }
        const bool convex = meshCollider.convex() || IsDynamic(e);
        auto* positions = const_cast<btScalar*>(&mesh->positions[0].x);
        if (convex) {
          auto hull = std::make_unique<btConvexHullShape>(
              positions, static_cast<int>(mesh->positions.size()), sizeof(glm::vec3));
          hull->setMargin(0.01f);
          hull->setLocalScaling(ToBt(s));
          e.shape = std::move(hull);
        } else {
          e.meshArray = std::make_unique<btTriangleIndexVertexArray>(
              static_cast<int>(mesh->triangleCount()),
              reinterpret_cast<int*>(const_cast<std::uint32_t*>(mesh->indices.data())),
              static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(mesh->positions.size()),
              positions, static_cast<int>(sizeof(glm::vec3)));
          auto bvh = std::make_unique<btBvhTriangleMeshShape>(e.meshArray.get(), true);
          bvh->setLocalScaling(ToBt(s));
          e.shape = std::move(bvh);
        }
        e.mesh = std::move(mesh);
        break;
      }
    }
  }

  // ---- objects of their own (static colliders, triggers) -----------------------------------

  void RemoveOwnObject(ColliderEntry& e) {
    if (!e.inWorld) return;
    world.removeCollisionObject(e.object.get());
    e.inWorld = false;
  }

  void AddOwnObject(ColliderEntry& e) {
    RemoveOwnObject(e);
    if (!e.shape) return;
    if (!e.object) e.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *e.object;
    o.setCollisionShape(e.shape.get());
    std::uint8_t flags = e.trigger ? detail::kTrigger : 0;
    if (e.owner != nullptr) flags |= detail::kHasBody | (e.owner->kinematic ? 0 : detail::kDynamic);
    e.proxy = ProxyInfo{&e, nullptr, e.owner, flags};
    o.setUserPointer(&e.proxy);
    o.setCollisionFlags(e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                        btCollisionObject::CF_KINEMATIC_OBJECT
                                  : btCollisionObject::CF_STATIC_OBJECT);
    o.setFriction(e.collider->friction());
    o.setRestitution(e.collider->bounciness());
    o.setWorldTransform(OwnPose(e));
    world.addCollisionObject(&o, static_cast<int>(LayerBit(e.layer)),
                             static_cast<int>(Row(e.layer)));
    // Triggers are checked every step; static colliders sleep and move only when told.
    o.forceActivationState(e.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e.inWorld = true;
  }

  btTransform OwnPose(ColliderEntry& e) {
    if (e.owner != nullptr && e.owner->body) {
      e.local = ObjectPose(e.owner->rb->transform()).inverse() * ColliderPose(*e.collider, e.scale);
      return e.owner->body->getWorldTransform() * e.local;
    }
    return ColliderPose(*e.collider, e.scale);
  }

  // ---- bodies -------------------------------------------------------------------------------

  void RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    if (b.inWorld) {
      world.removeRigidBody(b.body.get());
      b.inWorld = false;
    }
    b.kinematic = rb.isKinematic();
    b.solids.clear();
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
    const btTransform inverse = ObjectPose(rb.transform()).inverse();
    LayerMask group = 0, mask = 0;
    for (ColliderEntry* c : b.colliders) {
      if (c->trigger || !c->shape) continue;
      c->local = inverse * ColliderPose(*c->collider, c->scale);
      b.compound->addChildShape(c->local, c->shape.get());
      b.solids.push_back(c);
      group |= LayerBit(c->layer);
      mask |= Row(c->layer);
    }
    // A body of one centred shape on its own object needs no compound (and Bullet's compound
    // path costs a good share of a step).
    b.direct =
        b.solids.size() == 1 && SameTransform(b.solids[0]->local, btTransform::getIdentity());
    btCollisionShape* shape = b.solids.empty() ? static_cast<btCollisionShape*>(&placeholder)
                              : b.direct       ? b.solids[0]->shape.get()
                                               : static_cast<btCollisionShape*>(b.compound.get());
    const float mass = b.kinematic ? 0.0f : std::max(rb.mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);
    if (!b.body) {
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      b.body = std::make_unique<btRigidBody>(info);
      const btTransform pose = ObjectPose(rb.transform());
      b.body->setWorldTransform(pose);
      b.body->setInterpolationWorldTransform(pose);
      b.body->setLinearVelocity(ToBt(rb.velocity_));
      b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
      b.poseVersion = rb.transform().poseVersion();
    } else {
      b.body->setCollisionShape(shape);
      b.body->setMassProps(mass, inertia);
    }
    b.body->updateInertiaTensor();
    int cf = b.body->getCollisionFlags() &
             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(cf);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setDamping(DampingFromDrag(rb.drag()), DampingFromDrag(rb.angularDrag()));
    const btScalar angular = rb.freezeRotation() ? 0.0f : 1.0f;
    b.body->setAngularFactor(btVector3(angular, angular, angular));
    if (!b.solids.empty()) {
      b.body->setFriction(b.solids[0]->collider->friction());
      b.body->setRestitution(b.solids[0]->collider->bounciness());
    }
    b.proxy = ProxyInfo{
        nullptr, &b, &b,
        static_cast<std::uint8_t>(detail::kHasBody | (b.kinematic ? 0 : detail::kDynamic))};
    b.body->setUserPointer(&b.proxy);
    world.addRigidBody(b.body.get(), static_cast<int>(group), static_cast<int>(mask));
    ApplyGravity(b);
    if (b.kinematic) {
      b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
      b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      if (b.body->getActivationState() == DISABLE_DEACTIVATION)
        b.body->forceActivationState(ACTIVE_TAG);
      b.body->activate(true);
    }
    b.inWorld = true;
    for (ColliderEntry* c : b.colliders)
      if (c->trigger) AddOwnObject(*c);
  }

  BodyEntry* FindOwner(const Collider& c) const {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
      Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
      if (rb != nullptr && rb->entry_ != nullptr && rb->world_ == &owner) return rb->entry_;
    }
    return nullptr;
  }

  // Moves a collider to another body (or makes it static). The new owner is rebuilt unless
  // the caller batches that.
  void Reassign(ColliderEntry& e, BodyEntry* to, bool rebuildNew) {
    BodyEntry* from = e.owner;
    RemoveOwnObject(e);
    if (from != nullptr) {
      std::erase(from->colliders, &e);
      e.owner = nullptr;
      RebuildBody(*from);  // drops the old shape from its compound before it is replaced
    }
    e.owner = to;
    BuildShape(e);
    if (to != nullptr) {
      to->colliders.push_back(&e);
      if (rebuildNew) RebuildBody(*to);
    } else {
      AddOwnObject(e);
    }
  }

  void ShapeChangedNow(ColliderEntry& e) {
    if (e.owner != nullptr) {
      // The compound must let go of the old shape before it is freed.
      std::erase(e.owner->colliders, &e);
      RebuildBody(*e.owner);
      BuildShape(e);
      e.owner->colliders.push_back(&e);
      RebuildBody(*e.owner);
    } else {
      RemoveOwnObject(e);
      BuildShape(e);
      AddOwnObject(e);
    }
  }

  // ---- registration -------------------------------------------------------------------------

  void RegisterCollider(Collider& c) {
    if (c.entry_ != nullptr) return;
    std::uint32_t slot;
    if (!freeColliders.empty()) {
      slot = freeColliders.back();
      freeColliders.pop_back();
    } else {
      slot = static_cast<std::uint32_t>(colliders.size());
      colliders.push_back(std::make_unique<ColliderEntry>());
      colliders.back()->slot = slot;
    }
    ColliderEntry& e = *colliders[slot];
    e.collider = &c;
    ++e.serial;
    c.entry_ = &e;
    c.world_ = &owner;
    ++liveColliders;
    Transform& t = c.transform();
    e.layer = c.gameObject().layer();
    e.trigger = c.isTrigger();
    e.scale = t.lossyScale();
    e.poseVersion = t.poseVersion();
    e.moved = true;
    e.owner = FindOwner(c);
    BuildShape(e);
    if (e.owner != nullptr) {
      e.owner->colliders.push_back(&e);
      RebuildBody(*e.owner);
    } else {
      AddOwnObject(e);
    }
  }

  void UnregisterCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (e == nullptr) return;
    RemoveOwnObject(*e);
    ++e->serial;
    BodyEntry* from = e->owner;
    e->owner = nullptr;
    c.entry_ = nullptr;
    c.world_ = nullptr;
    if (from != nullptr) {
      std::erase(from->colliders, e);
      RebuildBody(*from);
    }
    e->collider = nullptr;
    e->shape.reset();
    e->meshArray.reset();
    e->mesh.reset();
    freeColliders.push_back(e->slot);
    --liveColliders;
  }

  void CollectCollidersBelow(Transform& root) {
    found.clear();
    walk.clear();
    walk.push_back(&root);
    while (!walk.empty()) {
      Transform* t = walk.back();
      walk.pop_back();
      t->gameObject().GetComponents<Collider>(found);
      for (Transform* child : t->children())
        walk.push_back(child);
    }
  }

  void RegisterBody(Rigidbody& rb) {
    if (rb.entry_ != nullptr) return;
    std::uint32_t slot;
    if (!freeBodies.empty()) {
      slot = freeBodies.back();
      freeBodies.pop_back();
    } else {
      slot = static_cast<std::uint32_t>(bodies.size());
      bodies.push_back(std::make_unique<BodyEntry>());
      bodies.back()->slot = slot;
    }
    BodyEntry& b = *bodies[slot];
    b.rb = &rb;
    rb.entry_ = &b;
    rb.world_ = &owner;
    ++liveBodies;
    RebuildBody(b);
    CollectCollidersBelow(rb.transform());
    for (Collider* c : found) {
      ColliderEntry* e = c->entry_;
      if (e == nullptr || e->collider != c) continue;
      BodyEntry* to = FindOwner(*c);
      if (to != e->owner) Reassign(*e, to, to != &b);
    }
    RebuildBody(b);
  }

  void UnregisterBody(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (b == nullptr) return;
    if (b->body) {
      rb.velocity_ = ToGlm(b->body->getLinearVelocity());
      rb.angularVelocity_ = ToGlm(b->body->getAngularVelocity());
    }
    if (b->inWorld) {
      world.removeRigidBody(b->body.get());
      b->inWorld = false;
    }
    for (ColliderEntry* e : b->colliders)
      RemoveOwnObject(*e);
    reassign.assign(b->colliders.begin(), b->colliders.end());
    b->colliders.clear();
    b->solids.clear();
    rb.entry_ = nullptr;
    rb.world_ = nullptr;
    b->rb = nullptr;
    touchedBodies.clear();
    for (ColliderEntry* e : reassign) {
      e->owner = nullptr;
      BodyEntry* to = FindOwner(*e->collider);
      e->owner = to;
      BuildShape(*e);
      if (to != nullptr) {
        to->colliders.push_back(e);
        if (std::find(touchedBodies.begin(), touchedBodies.end(), to) == touchedBodies.end())
          touchedBodies.push_back(to);
      } else {
        AddOwnObject(*e);
      }
    }
    for (BodyEntry* to : touchedBodies)
      RebuildBody(*to);
    b->body.reset();
    b->compound.reset();
    freeBodies.push_back(b->slot);
    --liveBodies;
  }

  // ---- the step -----------------------------------------------------------------------------

  void SyncBeforeStep() {
    // Bodies and colliders on their way out (destroyed this frame) leave now.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      BodyEntry& b = *bodies[i];
      // Activation and enabling are reported through OnDisable; only a pending destroy is not.
      if (b.rb != nullptr && b.rb->IsDestroying()) UnregisterBody(*b.rb);
    }
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      ColliderEntry& e = *colliders[i];
      if (e.collider == nullptr) continue;
      Collider& c = *e.collider;
      if (c.IsDestroying()) {
        UnregisterCollider(c);
        continue;
      }
      if (c.gameObject().layer() != e.layer) {
        e.layer = c.gameObject().layer();
        if (e.owner != nullptr)
          RebuildBody(*e.owner);
        else
          AddOwnObject(e);
      }
      Transform& t = c.transform();
      const std::uint64_t version = t.poseVersion();
      if (version == e.poseVersion) continue;
      e.poseVersion = version;
      e.moved = true;
      const glm::vec3 scale = t.lossyScale();
      if (glm::any(glm::greaterThan(glm::abs(scale - e.scale), glm::vec3(1e-5f)))) {
        e.scale = scale;
        ShapeChangedNow(e);
      }
      // A collider on its body's own object cannot change owner by moving.
      if (e.owner != nullptr && &e.owner->rb->gameObject() == &c.gameObject()) continue;
      BodyEntry* to = FindOwner(c);
      if (to != e.owner) Reassign(e, to, true);
    }

    for (std::size_t i = 0; i < bodies.size(); ++i) {
      BodyEntry& b = *bodies[i];
      if (b.rb == nullptr || !b.inWorld) continue;
      Transform& t = b.rb->transform();
      const std::uint64_t version = t.poseVersion();
      if (version != b.poseVersion) {
        b.poseVersion = version;
        const btTransform pose = ObjectPose(t);
        if (!SameTransform(pose, b.body->getWorldTransform())) {
          b.body->setWorldTransform(pose);
          if (!b.kinematic) {
            // Moving a dynamic body's transform teleports it.
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
          }
        }
      }
      bool childMoved = false;
      btTransform inverse;
      bool haveInverse = false;
      for (std::size_t k = 0; k < b.solids.size(); ++k) {
        ColliderEntry& c = *b.solids[k];
        if (!c.moved) continue;
        c.moved = false;
        if (&c.collider->gameObject() == &b.rb->gameObject()) continue;
        if (!haveInverse) {
          inverse = ObjectPose(t).inverse();
          haveInverse = true;
        }
        const btTransform local = inverse * ColliderPose(*c.collider, c.scale);
        if (SameTransform(local, c.local)) continue;
        if (b.direct) {
          // The shape moved off the body's origin: it needs a compound now.
          RebuildBody(b);
          break;
        }
        c.local = local;
        b.compound->updateChildTransform(static_cast<int>(k), local, false);
        childMoved = true;
      }
      if (childMoved) {
        b.compound->recalculateLocalAabb();
        world.updateSingleAabb(b.body.get());
      }
    }

    for (std::size_t i = 0; i < colliders.size(); ++i) {
      ColliderEntry& e = *colliders[i];
      if (e.collider == nullptr || !e.inWorld) continue;
      if (e.owner != nullptr) {
        // Triggers of a body ride on it; their offset is refreshed when they move.
        if (e.moved) {
          e.local =
              ObjectPose(e.owner->rb->transform()).inverse() * ColliderPose(*e.collider, e.scale);
          e.moved = false;
        }
        e.object->setWorldTransform(e.owner->body->getWorldTransform() * e.local);
      } else if (e.moved) {
        e.moved = false;
        e.object->setWorldTransform(ColliderPose(*e.collider, e.scale));
        world.updateSingleAabb(e.object.get());
      }
    }
  }

  void WriteBack() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      BodyEntry& b = *bodies[i];
      if (b.rb == nullptr || !b.inWorld || b.kinematic || !b.body->isActive()) continue;
      const btTransform& w = b.body->getWorldTransform();
      Transform& t = b.rb->transform();
      t.SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
      b.poseVersion = t.poseVersion();
      // Our own write-back is no news to the colliders on this object.
      for (ColliderEntry* e : b.colliders)
        if (&e->collider->gameObject() == &b.rb->gameObject() && !e->trigger)
          e->poseVersion = b.poseVersion;
    }
  }

  // Every point of one manifold belongs to the same collider pair (a compound gets a manifold
  // per child), so pairs are built per manifold and only the pairs are sorted.
  void CollectPairs() {
    current.clear();
    contacts.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int n = m->getNumContacts();
      if (n == 0) continue;
      const ProxyInfo* p0 = InfoOf(m->getBody0());
      const ProxyInfo* p1 = InfoOf(m->getBody1());
      if (p0 == nullptr || p1 == nullptr) continue;
      Pair* pair = nullptr;
      bool flip = false;
      for (int j = 0; j < n; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > kTouchDistance) continue;
        if (pair == nullptr) {
          ColliderEntry* a = Resolve(p0, pt.m_index0);
          ColliderEntry* b = Resolve(p1, pt.m_index1);
          if (!Touches(a, b)) break;
          flip = a->slot > b->slot;
          if (flip) std::swap(a, b);
          current.push_back(Pair{PairKey{a->slot, a->serial, b->slot, b->serial},
                                 a->trigger || b->trigger,
                                 static_cast<std::uint32_t>(contacts.size()), 0});
          pair = &current.back();
        }
        ContactPoint cp;
        cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = ToGlm(flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);  // towards a
        cp.separation = pt.getDistance();
        contacts.push_back(cp);
        ++pair->count;
      }
    }
    std::sort(current.begin(), current.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
    // Two manifolds never share a collider pair; should they, the first one's points count.
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                  current.end());
  }

  // Whether two colliders' contact makes a pair event (the broadphase filter let them meet).
  bool Touches(const ColliderEntry* a, const ColliderEntry* b) const {
    if (a == nullptr || b == nullptr || a == b || a->collider == nullptr || b->collider == nullptr)
      return false;
    if (a->owner != nullptr && a->owner == b->owner) return false;
    if ((Row(a->layer) & LayerBit(b->layer)) == 0) return false;
    if (a->trigger || b->trigger) return a->owner != nullptr || b->owner != nullptr;
    return IsDynamic(*a) || IsDynamic(*b);
  }

  bool KeyAlive(const PairKey& k) const {
    const ColliderEntry& a = *colliders[k.a];
    const ColliderEntry& b = *colliders[k.b];
    // A collider that is disabled or deactivated has left the world (new serial); one marked
    // for destruction is still in it until the end of the frame.
    return a.collider != nullptr && b.collider != nullptr && a.serial == k.serialA &&
           b.serial == k.serialB && !a.collider->IsDestroying() && !b.collider->IsDestroying();
  }

  void DiffPairs() {
    events.clear();
    std::size_t i = 0, j = 0;
    while (i < current.size() || j < previous.size()) {
      if (j == previous.size() || (i < current.size() && current[i].key < previous[j].key)) {
        const Pair& p = current[i++];
        events.push_back(PairEvent{p.trigger ? EventType::TriggerEnter : EventType::CollisionEnter,
                                   p.key, p.first, p.count});
      } else if (i == current.size() || previous[j].key < current[i].key) {
        const Pair& p = previous[j++];
        if (p.trigger && KeyAlive(p.key))
          events.push_back(PairEvent{EventType::TriggerExit, p.key, 0, 0});
      } else {
        const Pair& p = current[i++];
        const Pair& before = previous[j++];
        if (p.trigger != before.trigger) {
          // A pair that turned from solid to trigger (or back) starts over.
          if (before.trigger) events.push_back(PairEvent{EventType::TriggerExit, p.key, 0, 0});
          events.push_back(
              PairEvent{p.trigger ? EventType::TriggerEnter : EventType::CollisionEnter, p.key,
                        p.first, p.count});
        } else if (!p.trigger) {
          events.push_back(PairEvent{EventType::CollisionStay, p.key, p.first, p.count});
        }
      }
    }
    previous.swap(current);
  }

  // Sends one side of an event to the components of `self`'s object and of its body's object.
  static Rigidbody* BodyOf(const PairKey& k, bool second,
                           const std::vector<std::unique_ptr<ColliderEntry>>& all) {
    const BodyEntry* owner = all[second ? k.b : k.a]->owner;
    return owner != nullptr ? owner->rb : nullptr;
  }

  template <class Call>
  void SendTo(const PairEvent& ev, bool second, Collider& self, Call&& call) {
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* rb = BodyOf(ev.key, second, colliders);
        rb != nullptr && &rb->gameObject() != targets[0])
      targets[1] = &rb->gameObject();
    for (GameObject* go : targets) {
      if (go == nullptr) continue;
      for (std::size_t k = 0; k < go->components().size(); ++k) {
        if (!KeyAlive(ev.key)) return;
        Component* c = go->components()[k].get();
        if (c->isActiveAndEnabled()) call(*c);
      }
    }
  }

  void Deliver() {
    for (const PairEvent& ev : events) {
      if (!KeyAlive(ev.key)) continue;
      Collider& a = *colliders[ev.key.a]->collider;
      Collider& b = *colliders[ev.key.b]->collider;
      if (logEvents)
        log::Info("physics step {}: {} '{}' / '{}'", steps, EventName(ev.type),
                  a.gameObject().name(), b.gameObject().name());
      switch (ev.type) {
        case EventType::TriggerEnter:
          SendTo(ev, false, a, [&](Component& c) { c.OnTriggerEnter(b); });
          if (KeyAlive(ev.key)) SendTo(ev, true, b, [&](Component& c) { c.OnTriggerEnter(a); });
          break;
        case EventType::TriggerExit:
          SendTo(ev, false, a, [&](Component& c) { c.OnTriggerExit(b); });
          if (KeyAlive(ev.key)) SendTo(ev, true, b, [&](Component& c) { c.OnTriggerExit(a); });
          break;
        case EventType::CollisionEnter:
        case EventType::CollisionStay: {
          const bool enter = ev.type == EventType::CollisionEnter;
          const std::span<const ContactPoint> points(contacts.data() + ev.first, ev.count);
          Collision forA{&a, &b, BodyOf(ev.key, true, colliders), points};
          SendTo(ev, false, a, [&](Component& c) {
            if (enter)
              c.OnCollisionEnter(forA);
            else
              c.OnCollisionStay(forA);
          });
          if (!KeyAlive(ev.key)) break;
          flipped.assign(points.begin(), points.end());
          for (ContactPoint& p : flipped)
            p.normal = -p.normal;
          Collision forB{&b, &a, BodyOf(ev.key, false, colliders), flipped};
          SendTo(ev, true, b, [&](Component& c) {
            if (enter)
              c.OnCollisionEnter(forB);
            else
              c.OnCollisionStay(forB);
          });
          break;
        }
      }
    }
  }

  void Step(float dt) {
    SyncBeforeStep();
    world.stepSimulation(dt, 0, dt);
    ++steps;
    WriteBack();
    CollectPairs();
    DiffPairs();
    Deliver();
  }

  // ---- queries ------------------------------------------------------------------------------

  int Sweep(const btConvexShape& shape, const btQuaternion& rotation, const glm::vec3& origin,
            const glm::vec3& direction, float maxDistance, LayerMask mask, QueryTriggers triggers,
            RaycastHit* first, std::span<RaycastHit> all) {
    const glm::vec3 dir = math::Normalize(direction);
    const float length = std::min(maxDistance, kMaxQueryDistance);
    if (dir == glm::vec3(0.0f) || !(length > 0.0f)) return 0;
    const btTransform from(rotation, ToBt(origin));
    const btTransform to(rotation, ToBt(origin + dir * length));
    SweepQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, length);
    HitList list{all};
    if (first == nullptr) query.all = &list;
    world.convexSweepTest(&shape, from, to, query, 0.0f);
    if (first != nullptr) {
      if (!query.found) return 0;
      *first = query.closest;
      return 1;
    }
    list.Sort();
    return list.count;
  }

  int Ray(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask mask,
          QueryTriggers triggers, RaycastHit* first, std::span<RaycastHit> all) {
    const glm::vec3 dir = math::Normalize(direction);
    const float length = std::min(maxDistance, kMaxQueryDistance);
    if (dir == glm::vec3(0.0f) || !(length > 0.0f)) return 0;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    RayQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, from, to, length);
    HitList list{all};
    if (first == nullptr) query.all = &list;
    world.rayTest(from, to, query);
    if (first != nullptr) {
      if (query.m_collisionObject == nullptr) return 0;
      *first = query.closest;
      return 1;
    }
    list.Sort();
    return list.count;
  }

  int Capsule(const glm::vec3& p1, const glm::vec3& p2, float radius, const glm::vec3& direction,
              float maxDistance, LayerMask mask, QueryTriggers triggers, RaycastHit* first,
              std::span<RaycastHit> all) {
    const glm::vec3 axis = p2 - p1;
    const float length = glm::length(axis);
    const glm::vec3 centre = (p1 + p2) * 0.5f;
    const float r = std::max(radius, 1e-4f);
    if (length < 1e-5f) {
      btSphereShape sphere(r);
      return Sweep(sphere, btQuaternion::getIdentity(), centre, direction, maxDistance, mask,
                   triggers, first, all);
    }
    btCapsuleShape capsule(r, length);
    const glm::quat q = math::FromToRotation(glm::vec3(0, 1, 0), axis / length);
    return Sweep(capsule, ToBt(q), centre, direction, maxDistance, mask, triggers, first, all);
  }

  int Overlap(const glm::vec3& centre, float radius, std::span<Collider*> results, LayerMask mask,
              QueryTriggers triggers) {
    if (results.empty()) return 0;
    overlapShape.setUnscaledRadius(std::max(radius, 1e-4f));
    overlapObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    OverlapQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, &overlapObject,
                       results);
    world.contactTest(&overlapObject, query);
    return query.count;
  }
};

// ---- PhysicsWorld -------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(std::shared_ptr<const PhysicsSettings> settings)
    : impl_(std::make_unique<Impl>(*this)) {
  impl_->ApplySettings(std::move(settings));
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::TryGet() {
  Engine* engine = Engine::TryCurrent();
  return engine == nullptr ? nullptr : engine->GetModule<PhysicsWorld>();
}

PhysicsWorld& PhysicsWorld::Get() {
  PhysicsWorld* w = TryGet();
  if (w == nullptr) throw std::logic_error("the engine has no physics world");
  return *w;
}

glm::vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}
void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  impl_->SetGravity(gravity);
}

namespace {
void CheckLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must lie in 0..31");
}
}  // namespace

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
  CheckLayer(layerA);
  CheckLayer(layerB);
  return (impl_->Row(layerA) & LayerBit(layerB)) != 0;
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
  CheckLayer(layerA);
  CheckLayer(layerB);
  auto& m = impl_->matrix;
  if (collide) {
    m[static_cast<std::size_t>(layerA)] |= LayerBit(layerB);
    m[static_cast<std::size_t>(layerB)] |= LayerBit(layerA);
  } else {
    m[static_cast<std::size_t>(layerA)] &= ~LayerBit(layerB);
    m[static_cast<std::size_t>(layerB)] &= ~LayerBit(layerA);
  }
  impl_->RefilterAll();
}

LayerMask PhysicsWorld::CollisionMask(int layer) const {
  CheckLayer(layer);
  return impl_->Row(layer);
}

void PhysicsWorld::SetLogPairEvents(bool on) {
  impl_->logEvents = on;
}
bool PhysicsWorld::logPairEvents() const {
  return impl_->logEvents;
}

void PhysicsWorld::FixedStep(float dt) {
  impl_->Step(dt);
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, LayerMask mask, QueryTriggers triggers) {
  return impl_->Ray(origin, direction, maxDistance, mask, triggers, &hit, {}) > 0;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                             std::span<RaycastHit> hits, float maxDistance, LayerMask mask,
                             QueryTriggers triggers) {
  if (hits.empty()) return 0;
  return impl_->Ray(origin, direction, maxDistance, mask, triggers, nullptr, hits);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              RaycastHit& hit, float maxDistance, LayerMask mask,
                              QueryTriggers triggers) {
  btSphereShape sphere(std::max(radius, 1e-4f));
  return impl_->Sweep(sphere, btQuaternion::getIdentity(), origin, direction, maxDistance, mask,
                      triggers, &hit, {}) > 0;
}

int PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                std::span<RaycastHit> hits, float maxDistance, LayerMask mask,
                                QueryTriggers triggers) {
  if (hits.empty()) return 0;
  btSphereShape sphere(std::max(radius, 1e-4f));
  return impl_->Sweep(sphere, btQuaternion::getIdentity(), origin, direction, maxDistance, mask,
                      triggers, nullptr, hits);
}

bool PhysicsWorld::CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                               const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                               LayerMask mask, QueryTriggers triggers) {
  return impl_->Capsule(point1, point2, radius, direction, maxDistance, mask, triggers, &hit, {}) >
         0;
}

int PhysicsWorld::CapsuleCastAll(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                 const glm::vec3& direction, std::span<RaycastHit> hits,
                                 float maxDistance, LayerMask mask, QueryTriggers triggers) {
  if (hits.empty()) return 0;
  return impl_->Capsule(point1, point2, radius, direction, maxDistance, mask, triggers, nullptr,
                        hits);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                                LayerMask mask, QueryTriggers triggers) {
  return impl_->Overlap(center, radius, results, mask, triggers);
}

std::size_t PhysicsWorld::bodyCount() const {
  return impl_->liveBodies;
}
std::size_t PhysicsWorld::colliderCount() const {
  return impl_->liveColliders;
}
std::int64_t PhysicsWorld::stepCount() const {
  return impl_->steps;
}

void PhysicsWorld::Register(Rigidbody& body) {
  impl_->RegisterBody(body);
}
void PhysicsWorld::Unregister(Rigidbody& body) {
  impl_->UnregisterBody(body);
}

void PhysicsWorld::BodySettingsChanged(Rigidbody& body) {
  BodyEntry* b = body.entry_;
  if (b == nullptr) return;
  const bool wasKinematic = b->kinematic;
  impl_->RebuildBody(*b);
  if (wasKinematic == b->kinematic) return;
  // A mesh collider's shape depends on whether its body is dynamic.
  auto& meshes = impl_->reassign;
  meshes.clear();
  for (ColliderEntry* e : b->colliders)
    if (e->collider->shape() == ColliderShape::Mesh) meshes.push_back(e);
  for (ColliderEntry* e : meshes)
    impl_->ShapeChangedNow(*e);
}

void PhysicsWorld::Register(Collider& collider) {
  impl_->RegisterCollider(collider);
}
void PhysicsWorld::Unregister(Collider& collider) {
  impl_->UnregisterCollider(collider);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
  ColliderEntry* e = collider.entry_;
  if (e == nullptr) return;
  if (e->trigger != collider.isTrigger()) {
    // A collider that turns into a trigger (or back) starts its pairs over.
    impl_->UnregisterCollider(collider);
    impl_->RegisterCollider(collider);
    return;
  }
  impl_->ShapeChangedNow(*e);
}

glm::vec3 PhysicsWorld::BodyPosition(const Rigidbody& body) const {
  const BodyEntry* b = body.entry_;
  if (b->kinematic) return body.transform().position();
  return ToGlm(b->body->getWorldTransform().getOrigin());
}

glm::quat PhysicsWorld::BodyRotation(const Rigidbody& body) const {
  const BodyEntry* b = body.entry_;
  if (b->kinematic) return body.transform().rotation();
  return ToGlm(b->body->getWorldTransform().getRotation());
}

void PhysicsWorld::TeleportBody(Rigidbody& body, const glm::vec3* position,
                                const glm::quat* rotation) {
  BodyEntry* b = body.entry_;
  btTransform pose = b->body->getWorldTransform();
  if (position != nullptr) pose.setOrigin(ToBt(*position));
  if (rotation != nullptr) pose.setRotation(ToBt(glm::normalize(*rotation)));
  b->body->setWorldTransform(pose);
  b->body->setInterpolationWorldTransform(pose);
  if (b->kinematic) {
    // A kinematic body follows its transform, so the transform moves with it.
    Transform& t = body.transform();
    t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
    b->poseVersion = t.poseVersion();
  } else {
    b->body->activate(true);
  }
  impl_->world.updateSingleAabb(b->body.get());
}

glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& body, bool angular) const {
  const btRigidBody& rb = *body.entry_->body;
  return ToGlm(angular ? rb.getAngularVelocity() : rb.getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, bool angular, const glm::vec3& value) {
  btRigidBody& rb = *body.entry_->body;
  if (angular)
    rb.setAngularVelocity(ToBt(value) * rb.getAngularFactor());
  else
    rb.setLinearVelocity(ToBt(value));
  if (!body.entry_->kinematic && value != glm::vec3(0.0f)) rb.activate(true);
}

void PhysicsWorld::AddBodyForce(Rigidbody& body, bool torque, const glm::vec3& value,
                                ForceMode mode) {
  BodyEntry* b = body.entry_;
  if (b->kinematic) return;
  btRigidBody& rb = *b->body;
  rb.activate(true);
  const btVector3 v = ToBt(value);
  if (!torque) {
    switch (mode) {
      case ForceMode::Force:
        rb.applyCentralForce(v);
        break;
      case ForceMode::Acceleration:
        rb.applyCentralForce(v * rb.getMass());
        break;
      case ForceMode::Impulse:
        rb.applyCentralImpulse(v);
        break;
      case ForceMode::VelocityChange:
        rb.setLinearVelocity(rb.getLinearVelocity() + v);
        break;
    }
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(v);
      break;
    case ForceMode::Acceleration:
      // Independent of inertia: the angular velocity gains alpha × dt over the coming step.
      rb.setAngularVelocity(rb.getAngularVelocity() +
                            v * rb.getAngularFactor() * Time::FixedDeltaTime());
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(v);
      break;
    case ForceMode::VelocityChange:
      rb.setAngularVelocity(rb.getAngularVelocity() + v * rb.getAngularFactor());
      break;
  }
}

void PhysicsWorld::SetBodySleeping(Rigidbody& body, bool sleeping) {
  BodyEntry* b = body.entry_;
  if (b->kinematic) return;
  if (sleeping) {
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->forceActivationState(ISLAND_SLEEPING);
  } else {
    b->body->activate(true);
  }
}

bool PhysicsWorld::IsBodySleeping(const Rigidbody& body) const {
  return body.entry_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace platform
