/*
 * Answers ray, shape-cast and sphere-overlap queries against the Bullet world. The public
 * PhysicsWorld calls pass through to Impl, where Capsule picks a shape and continues into Sweep,
 * while Ray, Sweep and Overlap run Bullet's own tests. Each of those three hands Bullet a callback
 * that skips unwanted layers in the broadphase, maps a hit back to its ColliderEntry with Resolve,
 * and filters again on that entry. In Ray and Sweep, a non-null first asks for the closest hit,
 * and a null one collects hits into the span through a HitList. Pending body settings are applied
 * before Bullet is asked.
 */
#include <algorithm>

#include "platform/core/MathUtil.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ColliderEntry;
using detail::InfoOf;
using detail::Resolve;
using detail::ToBt;
using detail::ToGlm;

namespace {

// Filters in two stages: Passes sees only the proxy's group bits, so it cannot tell which child of
// a compound is hit or whether that child is a trigger. Accept settles both once Bullet reports
// the hit.
struct QueryFilter {
  LayerMask mask;
  bool triggers;
  // A null entry means that Resolve could not name a collider. One that is being destroyed can
  // stay in Bullet's world until the next SyncBeforeStep, so it is turned away here.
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
  // The first count elements are valid and stay unordered until Sort runs.
  std::span<RaycastHit> out;
  int count = 0;
  // A collider can be reported many times, once per triangle for a mesh, so its earlier hit is
  // looked up first and only a nearer one replaces it. When the span is full, the farthest hit
  // gives way: with room for two and distances 5 and 3 stored, a new collider at 4 overwrites the
  // 5, and one at 6 is dropped.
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
    // Stays -1 when the span has no room at all, and then the hit is dropped.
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

// The value returned to Bullet steers the search: a smaller fraction shortens the ray, an
// unchanged one keeps it as long as it was.
struct RayQuery final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  btVector3 from, to;
  // Turns Bullet's hit fraction into a distance: a fraction of 0.25 on a ray of length 40 is a hit
  // at 10.
  float length;
  HitList* all = nullptr;  // null: closest hit only
  RaycastHit closest;

  RayQuery(QueryFilter f, const btVector3& a, const btVector3& b, float len)
      : filter(f), from(a), to(b), length(len) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound this is the child index, for a mesh the triangle's. Without shape info it is
    // -1, which Resolve can still match if the body has a single solid.
    const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Resolve(InfoOf(r.m_collisionObject), index);
    // An ignored collider must not shorten the ray, or it would hide what lies behind it.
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
      // The fraction stays at its initial full length, so colliders behind this one are reported
      // too.
      return m_closestHitFraction;
    }
    // No comparison is needed, because Bullet reports only hits nearer than m_closestHitFraction.
    closest = hit;
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

// Works as RayQuery does, but Bullet's convex callback base has no m_collisionObject to tell a hit
// from a miss, hence the found flag.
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
    // This is how far the shape's centre travels before it touches, not the distance from the
    // origin to the hit point.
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

// Bullet reports contact points, not colliders, so one collider may arrive several times and is
// listed once.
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
    // A positive distance is a gap between the surfaces; exactly 0 counts as overlapping.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may pass the query sphere on either side, and the child index has to come from the
    // other object's side.
    const bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other =
        selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderEntry* e = Resolve(InfoOf(other), selfFirst ? i1 : i0);
    if (!filter.Accept(e)) return 0;
    for (int i = 0; i < count; ++i)
      if (out[static_cast<std::size_t>(i)] == e->collider) return 0;
    // Once the span is full, further colliders are dropped, so which ones are kept depends on
    // Bullet's order.
    if (static_cast<std::size_t>(count) < out.size())
      out[static_cast<std::size_t>(count++)] = e->collider;
    return 0;
  }
};

}  // namespace

// Moves the shape along a straight line without turning it. With first set, the result is 0 or 1
// and all is not used; otherwise it is the number of hits written to all, nearest first.
int PhysicsWorld::Impl::Sweep(const btConvexShape& shape, const btQuaternion& rotation,
                              const glm::vec3& origin, const glm::vec3& direction,
                              float maxDistance, LayerMask mask, QueryTriggers triggers,
                              RaycastHit* first, std::span<RaycastHit> all) {
  const glm::vec3 dir = math::Normalize(direction);
  const float length = std::min(maxDistance, detail::kMaxQueryDistance);
  // Written as a negated comparison so that a NaN distance is rejected along with zero and
  // negative ones. An infinite distance has already been cut to kMaxQueryDistance.
  if (dir == glm::vec3(0.0f) || !(length > 0.0f)) return 0;
  // May rebuild bodies, so it has to come before the test. Transforms are not synced here;
  // SyncBeforeStep does that.
  ApplyChangedBodySettings();
  const btTransform from(rotation, ToBt(origin));
  const btTransform to(rotation, ToBt(origin + dir * length));
  SweepQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, length);
  HitList list{all};
  if (first == nullptr) query.all = &list;
  world.convexSweepTest(&shape, from, to, query, 0.0f);
  if (first != nullptr) {
    // On a miss the caller's hit is left untouched.
    if (!query.found) return 0;
    *first = query.closest;
    return 1;
  }
  list.Sort();
  return list.count;
}

// Follows the same steps and return rules as Sweep, with a line in place of a shape.
int PhysicsWorld::Impl::Ray(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            LayerMask mask, QueryTriggers triggers, RaycastHit* first,
                            std::span<RaycastHit> all) {
  const glm::vec3 dir = math::Normalize(direction);
  const float length = std::min(maxDistance, detail::kMaxQueryDistance);
  if (dir == glm::vec3(0.0f) || !(length > 0.0f)) return 0;
  ApplyChangedBodySettings();
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * length);
  RayQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, from, to, length);
  HitList list{all};
  if (first == nullptr) query.all = &list;
  world.rayTest(from, to, query);
  if (first != nullptr) {
    // The callback sets this only for accepted hits, so null means a miss.
    if (query.m_collisionObject == nullptr) return 0;
    *first = query.closest;
    return 1;
  }
  list.Sort();
  return list.count;
}

// The points are the centres of the two end spheres, which is how btCapsuleShape measures height.
// Points (0,0,0) and (0,2,0) with radius 0.5 give a height of 2, a total length of 3 and a centre
// at (0,1,0).
int PhysicsWorld::Impl::Capsule(const glm::vec3& p1, const glm::vec3& p2, float radius,
                                const glm::vec3& direction, float maxDistance, LayerMask mask,
                                QueryTriggers triggers, RaycastHit* first,
                                std::span<RaycastHit> all) {
  const glm::vec3 axis = p2 - p1;
  const float length = glm::length(axis);
  const glm::vec3 centre = (p1 + p2) * 0.5f;
  const float r = std::max(radius, 1e-4f);
  // Points this close give no usable axis, and dividing by the length could divide by zero, so a
  // sphere stands in.
  if (length < 1e-5f) {
    btSphereShape sphere(r);
    return Sweep(sphere, btQuaternion::getIdentity(), centre, direction, maxDistance, mask,
                 triggers, first, all);
  }
  btCapsuleShape capsule(r, length);
  // btCapsuleShape lies along y, so y is turned onto the axis.
  const glm::quat q = math::FromToRotation(glm::vec3(0, 1, 0), axis / length);
  return Sweep(capsule, ToBt(q), centre, direction, maxDistance, mask, triggers, first, all);
}

int PhysicsWorld::Impl::Overlap(const glm::vec3& centre, float radius, std::span<Collider*> results,
                                LayerMask mask, QueryTriggers triggers) {
  if (results.empty()) return 0;
  ApplyChangedBodySettings();
  // The shape and the object are members changed by every call, so two overlap queries on one
  // world must not run at the same time.
  overlapShape.setUnscaledRadius(std::max(radius, 1e-4f));
  overlapObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  OverlapQuery query(QueryFilter{mask, triggers == QueryTriggers::Collide}, &overlapObject,
                     results);
  world.contactTest(&overlapObject, query);
  return query.count;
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
  // The sphere lives on the stack, which is enough because Sweep finishes with it before
  // returning.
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

// Needs no check for an empty span, since Overlap makes it first.
int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                                LayerMask mask, QueryTriggers triggers) {
  return impl_->Overlap(center, radius, results, mask, triggers);
}

}  // namespace platform
