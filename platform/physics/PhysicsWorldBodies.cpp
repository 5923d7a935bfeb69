/*
 * Builds the Bullet body behind a Rigidbody, takes it in and out of the world, and carries out
 * reads and writes on it. RegisterBody takes an entry from the pool, RebuildBody makes the Bullet
 * body from the entry's applied settings and colliders, and UnregisterBody hands the colliders on
 * and frees the slot. MarkSettingsChanged only notes a change; the calls on a body run
 * ApplyBodySettings first, so they need not wait for a step. A dynamic body's pose is led by
 * Bullet, a kinematic one's by its Transform.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/time/Time.h"

namespace platform {

using detail::BodyEntry;
using detail::ColliderPose;
using detail::HasOwnObject;
using detail::ObjectPose;
using detail::ProxyInfo;
using detail::SameTransform;
using detail::ToBt;
using detail::ToGlm;

namespace {

// Bullet keeps (1 - damping)^t of the speed after t seconds, so this damping makes it fall as
// exp(-drag * t). Drag 1 gives about 0.632, leaving 37% after one second; drag 0 or less gives no
// damping.
float DampingFromDrag(float drag) {
  return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

}  // namespace

// Can run repeatedly on one entry: an existing Bullet body is reused, so its pose and velocity
// survive. It reads b.applied, so newer settings on the Rigidbody must be copied there first.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& b) {
  ++bodyBuilds;
  Rigidbody& rb = *b.rb;
  const RigidbodySettings& s = b.applied;
  LeaveWorld(b);
  b.kinematic = s.isKinematic;
  b.solids.clear();
  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
  // Colliders are stored relative to the body: with an unrotated body at x = 10 and a collider at
  // x = 12, local has x = 2.
  const btTransform inverse = ObjectPose(rb.transform()).inverse();
  LayerMask group = 0, mask = 0;
  for (ColliderEntry* c : b.colliders) {
    if (!c->shape || HasOwnObject(*c)) continue;
    c->local = inverse * ColliderPose(*c->collider, c->scale);
    b.compound->addChildShape(c->local, c->shape.get());
    b.solids.push_back(c);
    // The Bullet body has one group and one mask, so the layers of its solids are joined: solids
    // on layers 3 and 5 give group 0x28, and a mask of both rows together.
    group |= LayerBit(c->layer);
    mask |= Row(c->layer);
  }
  // A body of one centred shape on its own object needs no compound (and Bullet's compound
  // path costs a good share of a step).
  b.direct = b.solids.size() == 1 && SameTransform(b.solids[0]->local, btTransform::getIdentity());
  btCollisionShape* shape = b.solids.empty() ? static_cast<btCollisionShape*>(&placeholder)
                            : b.direct       ? b.solids[0]->shape.get()
                                             : static_cast<btCollisionShape*>(b.compound.get());
  // Bullet takes mass 0 for a static object, so a dynamic body gets at least 1e-4.
  const float mass = b.kinematic ? 0.0f : std::max(s.mass, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setMotionState(&b.motion);
    // Set after the motion state, since setMotionState reads a pose from it into the body.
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
  // Keeps Bullet from giving the body the world's gravity; ApplyGravity sets it per body instead,
  // so useGravity can turn it off.
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.body->setDamping(DampingFromDrag(s.drag), DampingFromDrag(s.angularDrag));
  const btScalar angular = s.freezeRotation ? 0.0f : 1.0f;
  b.body->setAngularFactor(btVector3(angular, angular, angular));
  if (!b.solids.empty()) {
    b.body->setFriction(b.solids[0]->collider->friction());
    b.body->setRestitution(b.solids[0]->collider->bounciness());
  }
  b.proxy =
      ProxyInfo{nullptr, &b, &b,
                static_cast<std::uint8_t>(detail::kHasBody | (b.kinematic ? 0 : detail::kDynamic))};
  b.body->setUserPointer(&b.proxy);
  // A kinematic body without solids has nothing to touch and stays out of Bullet. A dynamic one
  // goes in with the placeholder shape, so it still falls and takes forces.
  b.inBullet = !b.kinematic || !b.solids.empty();
  if (b.inBullet) world.addRigidBody(b.body.get(), static_cast<int>(group), static_cast<int>(mask));
  ApplyGravity(b);
  b.still = false;
  b.movedStep = steps;
  ListAwake(b);
  if (b.kinematic) {
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Bullet's activate cannot leave DISABLE_DEACTIVATION, so a body that was kinematic needs the
    // state forced before it can sleep again.
    if (b.body->getActivationState() == DISABLE_DEACTIVATION)
      b.body->forceActivationState(ACTIVE_TAG);
    b.body->activate(true);
  }
  b.inWorld = true;
  for (ColliderEntry* c : b.colliders)
    if (HasOwnObject(*c)) AddOwnObject(*c);
}

// Does nothing when the body is already out. The Bullet body itself is kept for the next build;
// inBullet is tested apart because a kinematic body without solids is inWorld but was not added to
// Bullet.
void PhysicsWorld::Impl::LeaveWorld(BodyEntry& b) {
  if (!b.inWorld) return;
  if (b.inBullet) world.removeRigidBody(b.body.get());
  b.inWorld = false;
  b.inBullet = false;
}

// The flag keeps a waiting entry from being listed again, so setting mass and then drag costs one
// rebuild.
void PhysicsWorld::Impl::MarkSettingsChanged(BodyEntry& b) {
  if (b.settingsChanged) return;
  b.settingsChanged = true;
  changedBodies.push_back(&b);
}

void PhysicsWorld::Impl::RebuildWithNewSettings(BodyEntry& b) {
  b.settingsChanged = false;
  if (b.rb == nullptr) return;
  const RigidbodySettings& wanted = b.rb->settings();
  const bool kinematicChanged = wanted.isKinematic != b.applied.isKinematic;
  if (kinematicChanged && wanted.isKinematic) {
    // A teleport made while the body was dynamic is on the Bullet body only. A kinematic body
    // follows its transform, so the transform takes the teleport over, unless it was moved
    // itself since the last step (then it wins, as it does for a dynamic body).
    Transform& t = b.rb->transform();
    const btTransform& pose = b.body->getWorldTransform();
    if (t.poseVersion() == b.poseVersion && !SameTransform(pose, ObjectPose(t))) {
      t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
      b.poseVersion = t.poseVersion();
    }
  }
  b.applied = wanted;
  if (kinematicChanged) {
    const bool meshes = std::any_of(b.colliders.begin(), b.colliders.end(), [](ColliderEntry* e) {
      return e->collider->shape() == ColliderShape::Mesh;
    });
    if (meshes) {
      // A mesh collider's shape depends on whether its body is dynamic. Bullet lets go of the
      // old shapes before they are freed.
      LeaveWorld(b);
      b.body->setCollisionShape(&placeholder);
      b.solids.clear();
      b.compound.reset();
      // Set ahead of RebuildBody, so the entry already has its new kind while the mesh shapes are
      // built.
      b.kinematic = wanted.isKinematic;
      for (ColliderEntry* e : b.colliders)
        if (e->collider->shape() == ColliderShape::Mesh) {
          RemoveOwnObject(*e);
          BuildShape(*e);
        }
    }
  }
  RebuildBody(b);
}

void PhysicsWorld::Impl::ApplyAllChangedBodySettings() {
  for (std::size_t i = 0; i < changedBodies.size(); ++i)
    ApplyBodySettings(*changedBodies[i]);
  changedBodies.clear();
}

// Doubles the pool: with a first batch of N the totals run N, 2N, 4N. Entries live in batches that
// stay where they are, since Rigidbody, the motion state and the lists hold pointers to them.
void PhysicsWorld::Impl::GrowBodyPool() {
  const std::size_t first = bodies.size();
  const std::size_t count = std::max(detail::kFirstBodyBatch, first);
  bodies.reserve(first + count);
  freeBodies.reserve(first + count);
  bodyBatches.push_back(std::make_unique<BodyEntry[]>(count));
  BodyEntry* batch = bodyBatches.back().get();
  for (std::size_t i = 0; i < count; ++i) {
    batch[i].slot = static_cast<std::uint32_t>(first + i);
    batch[i].colliders.reserve(detail::kEntryListRoom);
    batch[i].solids.reserve(detail::kEntryListRoom);
    batch[i].motion.impl = this;
    batch[i].motion.entry = &batch[i];
    bodies.push_back(&batch[i]);
  }
  syncBodies.reserve(bodies.size());
  activeBodies.reserve(bodies.size());
  awakeBodies.reserve(bodies.size());
  // Lowest slot on top, so slots are handed out in the order a growing list would give.
  for (std::size_t i = first + count; i-- > first;)
    freeBodies.push_back(static_cast<std::uint32_t>(i));
  bodySlots.Grow(bodies.size());
}

void PhysicsWorld::Impl::RegisterBody(Rigidbody& rb) {
  if (rb.entry_ != nullptr) return;
  if (freeBodies.empty()) GrowBodyPool();
  const std::uint32_t slot = freeBodies.back();
  freeBodies.pop_back();
  BodyEntry& b = *bodies[slot];
  b.rb = &rb;
  b.applied = rb.settings();
  b.settingsChanged = false;
  rb.entry_ = &b;
  rb.world_ = &owner;
  ++liveBodies;
  bodySlots.Insert(slot);
  Watch(b);
  // The entry has no colliders yet, so this makes a bare body with the placeholder shape; the
  // build at the end takes in the colliders gathered below.
  RebuildBody(b);
  CollectCollidersBelow(rb.transform());
  for (Collider* c : found) {
    ColliderEntry* e = c->entry_;
    if (e == nullptr || e->collider != c) continue;
    // A collider below this object may belong to another body, so FindOwner decides, and only
    // those whose owner changes are moved.
    BodyEntry* to = FindOwner(*c);
    if (to != e->owner) Reassign(*e, to, to != &b);
  }
  RebuildBody(b);
}

void PhysicsWorld::Impl::UnregisterBody(Rigidbody& rb) {
  BodyEntry* b = rb.entry_;
  if (b == nullptr) return;
  if (b->body) {
    // Saved so that a body unregistered and registered again goes on at its old speed; RebuildBody
    // reads them back when it makes a new Bullet body.
    rb.velocity_ = ToGlm(b->body->getLinearVelocity());
    rb.angularVelocity_ = ToGlm(b->body->getAngularVelocity());
  }
  LeaveWorld(*b);
  for (ColliderEntry* e : b->colliders)
    RemoveOwnObject(*e);
  reassign.assign(b->colliders.begin(), b->colliders.end());
  b->colliders.clear();
  b->solids.clear();
  Unwatch(*b);
  rb.entry_ = nullptr;
  rb.world_ = nullptr;
  b->rb = nullptr;
  b->settingsChanged = false;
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
  // Freed only once the colliders have gone elsewhere; with body null, the next RebuildBody on
  // this slot makes a new one from the transform.
  b->body.reset();
  b->compound.reset();
  freeBodies.push_back(b->slot);
  bodySlots.Erase(b->slot);
  --liveBodies;
}

void PhysicsWorld::Impl::Teleport(BodyEntry& b, const glm::vec3* position,
                                  const glm::quat* rotation) {
  btTransform pose = b.body->getWorldTransform();
  if (position != nullptr) pose.setOrigin(ToBt(*position));
  if (rotation != nullptr) pose.setRotation(ToBt(glm::normalize(*rotation)));
  // Noted at the old place here and at the new one below, so SolidsChangedSince reports both
  // boxes.
  if (b.inBullet) solidChanges.Add(*b.body);
  b.body->setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between this transform and the pose,
  // so leaving it behind would turn the jump into speed.
  b.body->setInterpolationWorldTransform(pose);
  if (b.kinematic) {
    // A kinematic body follows its transform, so the transform moves with it.
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
    // Records the world's own write, so it is not taken for a move made by someone else.
    b.poseVersion = t.poseVersion();
    MarkMoved(b);
  } else {
    b.body->activate(true);
  }
  if (b.inBullet) {
    world.updateSingleAabb(b.body.get());
    solidChanges.Add(*b.body);
  }
  // What rides on the body jumps with it, without a speed from the jump.
  for (ColliderEntry* c : b.colliders) {
    if (!c->inWorld) continue;
    const btTransform ride = pose * c->local;
    solidChanges.Add(*c->object);
    c->object->setWorldTransform(ride);
    if (c->objectIsBody) c->object->setInterpolationWorldTransform(ride);
    world.updateSingleAabb(c->object.get());
    solidChanges.Add(*c->object);
  }
}

void PhysicsWorld::Register(Rigidbody& body) {
  impl_->RegisterBody(body);
}
void PhysicsWorld::Unregister(Rigidbody& body) {
  impl_->UnregisterBody(body);
}

void PhysicsWorld::BodySettingsChanged(Rigidbody& body) {
  if (body.entry_ != nullptr) impl_->MarkSettingsChanged(*body.entry_);
}

glm::vec3 PhysicsWorld::BodyPosition(const Rigidbody& body) const {
  BodyEntry* b = body.entry_;
  impl_->ApplyBodySettings(*b);
  // A kinematic body's transform may have moved since the last step, and Bullet's copy catches up
  // only at the next one.
  if (b->kinematic) return body.transform().position();
  return ToGlm(b->body->getWorldTransform().getOrigin());
}

glm::quat PhysicsWorld::BodyRotation(const Rigidbody& body) const {
  BodyEntry* b = body.entry_;
  impl_->ApplyBodySettings(*b);
  if (b->kinematic) return body.transform().rotation();
  return ToGlm(b->body->getWorldTransform().getRotation());
}

void PhysicsWorld::TeleportBody(Rigidbody& body, const glm::vec3* position,
                                const glm::quat* rotation) {
  impl_->ApplyBodySettings(*body.entry_);
  impl_->Teleport(*body.entry_, position, rotation);
}

glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& body, bool angular) const {
  impl_->ApplyBodySettings(*body.entry_);
  const btRigidBody& rb = *body.entry_->body;
  return ToGlm(angular ? rb.getAngularVelocity() : rb.getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, bool angular, const glm::vec3& value) {
  impl_->ApplyBodySettings(*body.entry_);
  btRigidBody& rb = *body.entry_->body;
  // Bullet's setAngularVelocity does not apply the angular factor, so it is multiplied in to keep
  // freezeRotation in force.
  if (angular)
    rb.setAngularVelocity(ToBt(value) * rb.getAngularFactor());
  else
    rb.setLinearVelocity(ToBt(value));
  // A kinematic body's speed comes from its motion at the next step, as when it is awake.
  if (body.entry_->kinematic)
    impl_->MarkMoved(*body.entry_);
  else if (value != glm::vec3(0.0f))
    rb.activate(true);
}

void PhysicsWorld::AddBodyForce(Rigidbody& body, bool torque, const glm::vec3& value,
                                ForceMode mode) {
  BodyEntry* b = body.entry_;
  impl_->ApplyBodySettings(*b);
  if (b->kinematic) return;
  btRigidBody& rb = *b->body;
  // Applying a force does not wake a sleeping Bullet body by itself.
  rb.activate(true);
  const btVector3 v = ToBt(value);
  if (!torque) {
    switch (mode) {
      case ForceMode::Force:
        rb.applyCentralForce(v);
        break;
      case ForceMode::Acceleration:
        // Mass cancels out: acceleration 3 on mass 2 is force 6, which Bullet divides by 2 again.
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
  impl_->ApplyBodySettings(*b);
  if (b->kinematic) return;
  if (sleeping) {
    // Speeds are cleared first, or the body would go on with them when woken.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->forceActivationState(ISLAND_SLEEPING);
  } else {
    b->body->activate(true);
  }
}

// Overwrites a dynamic body's transform with Bullet's pose, dropping a move made to it since the
// last sync, and records the version so the write does not come back as a teleport.
void PhysicsWorld::ResyncBodyPose(Rigidbody& body) {
  BodyEntry* b = body.entry_;
  impl_->ApplyBodySettings(*b);
  if (b->kinematic) return;
  const btTransform& pose = b->body->getWorldTransform();
  Transform& t = body.transform();
  t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
  b->poseVersion = t.poseVersion();
}

bool PhysicsWorld::IsBodySleeping(const Rigidbody& body) const {
  impl_->ApplyBodySettings(*body.entry_);
  // A still kinematic body sleeps inside Bullet only; it is not put to sleep like a dynamic one.
  return !body.entry_->kinematic && body.entry_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace platform
