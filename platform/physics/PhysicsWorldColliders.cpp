/*
 * Puts colliders into Bullet's world, takes them out again and settles which body each belongs to.
 * A registered collider gets a pooled entry, an owner found by walking up its transforms, and a
 * shape. Without an owner it becomes a Bullet object of its own; with one it joins the body's list
 * and the body is rebuilt. The entry owns the shape while Bullet holds plain pointers to it, so
 * the object leaves the world, or the body is rebuilt without it, before a shape is replaced or
 * freed.
 */
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ColliderEntry;
using detail::ColliderPose;
using detail::ObjectPose;
using detail::ProxyInfo;

void PhysicsWorld::Impl::RemoveOwnObject(ColliderEntry& e) {
  if (!e.inWorld) return;
  if (e.objectIsBody)
    world.removeRigidBody(static_cast<btRigidBody*>(e.object.get()));
  else
    world.removeCollisionObject(e.object.get());
  e.inWorld = false;
}

void PhysicsWorld::Impl::AddOwnObject(ColliderEntry& e) {
  // Out first, even if it is going straight back in: the object may be destroyed and replaced
  // below, and Bullet reads the group and mask only when an object is added.
  RemoveOwnObject(e);
  if (!e.shape) return;
  // A solid riding on a body moves as a kinematic body, so contacts see its velocity.
  const bool asBody = e.owner != nullptr && !e.trigger;
  // An object of the right kind is reused; gaining or losing an owner, or turning into a trigger,
  // can change the kind.
  if (!e.object || e.objectIsBody != asBody) {
    if (asBody)
      e.object = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, e.shape.get()));
    else
      e.object = std::make_unique<btCollisionObject>();
    e.objectIsBody = asBody;
  }
  btCollisionObject& o = *e.object;
  o.setCollisionShape(e.shape.get());
  std::uint8_t flags = e.trigger ? detail::kTrigger : 0;
  // A solid riding on a dynamic body gets kHasBody | kDynamic = 6, a trigger on a kinematic body
  // kTrigger | kHasBody = 3, a static solid 0. PairFilter decides from these bits.
  if (e.owner != nullptr) flags |= detail::kHasBody | (e.owner->kinematic ? 0 : detail::kDynamic);
  e.proxy = ProxyInfo{&e, nullptr, e.owner, flags};
  o.setUserPointer(&e.proxy);
  o.setCollisionFlags(e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                      btCollisionObject::CF_KINEMATIC_OBJECT
                      : asBody ? btCollisionObject::CF_KINEMATIC_OBJECT
                               : btCollisionObject::CF_STATIC_OBJECT);
  o.setFriction(e.collider->friction());
  o.setRestitution(e.collider->bounciness());
  const btTransform pose = OwnPose(e);
  o.setWorldTransform(pose);
  // Bullet works out a kinematic body's velocity from this pose to its current one, so a stale
  // value here would look like a sudden jump in the first step.
  if (asBody) o.setInterpolationWorldTransform(pose);
  const int group = static_cast<int>(LayerBit(e.layer)), mask = static_cast<int>(Row(e.layer));
  if (asBody)
    world.addRigidBody(static_cast<btRigidBody*>(&o), group, mask);
  else
    world.addCollisionObject(&o, group, mask);
  // Triggers and riding solids are checked every step; static colliders sleep and move only
  // when told.
  o.forceActivationState((e.owner != nullptr || e.trigger) ? DISABLE_DEACTIVATION
                                                           : ISLAND_SLEEPING);
  e.still = false;
  e.movedStep = steps;
  ListAwake(e);
  e.inWorld = true;
}

btTransform PhysicsWorld::Impl::OwnPose(ColliderEntry& e) {
  if (e.owner != nullptr && e.owner->body) {
    // The offset comes from the transforms but is applied to Bullet's pose of the body, which can
    // differ. With the body's transform at x 10, the collider at 12 and Bullet's body at 11,
    // unrotated, the offset is 2 and the result 13.
    e.local = ObjectPose(e.owner->rb->transform()).inverse() * ColliderPose(*e.collider, e.scale);
    return e.owner->body->getWorldTransform() * e.local;
  }
  return ColliderPose(*e.collider, e.scale);
}

PhysicsWorld::Impl::BodyEntry* PhysicsWorld::Impl::FindOwner(const Collider& c) const {
  // Starts at the collider's own object, so the nearest Rigidbody wins. One that is not registered
  // in this world is passed over and the search goes on upwards.
  for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb != nullptr && rb->entry_ != nullptr && rb->world_ == &owner) return rb->entry_;
  }
  return nullptr;
}

// Moves a collider to another body (or makes it static). The new owner is rebuilt unless the
// caller batches that.
void PhysicsWorld::Impl::Reassign(ColliderEntry& e, BodyEntry* to, bool rebuildNew) {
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

void PhysicsWorld::Impl::ShapeChangedNow(ColliderEntry& e) {
  // Bullet must let go of the old shape before it is freed.
  RemoveOwnObject(e);
  // The body is rebuilt twice: first without the collider, so that its compound lets go of the old
  // shape, then with the new one. The collider ends up last in the body's list.
  if (e.owner != nullptr) {
    std::erase(e.owner->colliders, &e);
    RebuildBody(*e.owner);
    BuildShape(e);
    e.owner->colliders.push_back(&e);
    RebuildBody(*e.owner);
  } else {
    BuildShape(e);
    AddOwnObject(e);
  }
}

void PhysicsWorld::Impl::GrowColliderPool() {
  const std::size_t first = colliders.size();
  // Doubles the pool after the first batch: 0 entries grow to 512, then 1024, then 2048.
  const std::size_t count = std::max(detail::kFirstColliderBatch, first);
  colliders.reserve(first + count);
  freeColliders.reserve(first + count);
  // Each batch is an array that is not moved when the pool grows, so pointers to entries, such as
  // a collider's entry_ or Bullet's user pointer to the proxy, stay valid.
  colliderBatches.push_back(std::make_unique<ColliderEntry[]>(count));
  ColliderEntry* batch = colliderBatches.back().get();
  for (std::size_t i = 0; i < count; ++i) {
    batch[i].slot = static_cast<std::uint32_t>(first + i);
    colliders.push_back(&batch[i]);
  }
  // Lowest slot on top, so slots are handed out in the order a growing list would give.
  for (std::size_t i = first + count; i-- > first;)
    freeColliders.push_back(static_cast<std::uint32_t>(i));
  // The bit set has to cover a slot before Insert is called for it, since Insert does not check
  // the range.
  colliderSlots.Grow(colliders.size());
  movedColliders.reserve(colliders.size());
  changedColliders.reserve(colliders.size());
  awakeColliders.reserve(colliders.size());
  placing.reserve(colliders.size());
}

void PhysicsWorld::Impl::RegisterCollider(Collider& c) {
  if (c.entry_ != nullptr) return;
  if (freeColliders.empty()) GrowColliderPool();
  const std::uint32_t slot = freeColliders.back();
  freeColliders.pop_back();
  ColliderEntry& e = *colliders[slot];
  e.collider = &c;
  // Raised on entering as well as on leaving: a fresh entry has serial 1 while in use, 2 once
  // freed and 3 for its next collider. A pair key kept from an earlier use therefore no longer
  // matches.
  ++e.serial;
  c.entry_ = &e;
  c.world_ = &owner;
  ++liveColliders;
  colliderSlots.Insert(slot);
  Transform& t = c.transform();
  e.layer = c.gameObject().layer();
  e.trigger = c.isTrigger();
  e.scale = t.lossyScale();
  Watch(e);
  e.poseVersion = t.poseVersion();
  MarkPoseChanged(e);
  e.owner = FindOwner(c);
  BuildShape(e);
  if (e.owner != nullptr) {
    e.owner->colliders.push_back(&e);
    RebuildBody(*e.owner);
  } else {
    AddOwnObject(e);
  }
}

void PhysicsWorld::Impl::UnregisterCollider(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (e == nullptr) return;
  RemoveOwnObject(*e);
  Unwatch(*e);
  ++e->serial;
  BodyEntry* from = e->owner;
  // Cleared along with the collider's links before the rebuild, and the rebuild comes before the
  // shape is freed, because the body's compound may still point to it.
  e->owner = nullptr;
  c.entry_ = nullptr;
  c.world_ = nullptr;
  if (from != nullptr) {
    std::erase(from->colliders, e);
    RebuildBody(*from);
  }
  e->collider = nullptr;
  // Freed from user to used: a Bullet triangle mesh shape points to its vertex array, and that
  // array points to vertex data it does not copy.
  e->shape.reset();
  e->meshArray.reset();
  e->mesh.reset();
  freeColliders.push_back(e->slot);
  colliderSlots.Erase(e->slot);
  --liveColliders;
}

void PhysicsWorld::Impl::CollectCollidersBelow(Transform& root) {
  // The answer is left in the shared list found, which the next call clears, so a caller must be
  // done with it by then. The walk includes root itself and uses its own stack instead of
  // recursion.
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
    // Takes back the slot just freed, as the free list is last in, first out, but with a serial
    // two higher. Old pairs thus end without an exit event and new ones begin with an enter.
    impl_->RegisterCollider(collider);
    return;
  }
  impl_->ShapeChangedNow(*e);
}

}  // namespace platform
