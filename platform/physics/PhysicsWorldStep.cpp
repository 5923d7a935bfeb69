#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ColliderPose;
using detail::ObjectPose;
using detail::SameTransform;
using detail::ToGlm;

void PhysicsWorld::Impl::Step(float dt) {
  SyncBeforeStep();
  world.stepSimulation(dt, 0, dt);
  // Bullet's own step works out the speed of the kinematic bodies in its world.
  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    if (b.rb != nullptr && b.inWorld && !b.inBullet && !b.still) b.body->saveKinematicState(dt);
  });
  SleepStill();
  ++steps;
  WriteBack();
  CollectPairs();
  DiffPairs();
  Deliver();
}

void PhysicsWorld::Impl::SyncBeforeStep() {
  ApplyChangedBodySettings();
  // Bodies and colliders on their way out (destroyed this frame) leave now.
  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    // Activation and enabling are reported through OnDisable; only a pending destroy is not.
    if (b.rb != nullptr && b.rb->IsDestroying()) UnregisterBody(*b.rb);
  });
  colliderSlots.ForEach([&](std::size_t i) {
    ColliderEntry& e = *colliders[i];
    if (e.collider == nullptr) return;
    Collider& c = *e.collider;
    if (c.IsDestroying()) {
      UnregisterCollider(c);
      return;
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
    if (version == e.poseVersion) return;
    e.poseVersion = version;
    e.moved = true;
    const glm::vec3 scale = t.lossyScale();
    if (glm::any(glm::greaterThan(glm::abs(scale - e.scale), glm::vec3(1e-5f)))) {
      e.scale = scale;
      ShapeChangedNow(e);
    }
    // A collider on its body's own object, or on a direct child of it, cannot change owner by
    // moving (a body added on the child itself claims the collider when it registers).
    if (e.owner != nullptr &&
        (&e.owner->rb->gameObject() == &c.gameObject() || &e.owner->rb->transform() == t.parent()))
      return;
    BodyEntry* to = FindOwner(c);
    if (to != e.owner) Reassign(e, to, true);
  });

  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    if (b.rb == nullptr || !b.inWorld) return;
    Transform& t = b.rb->transform();
    const std::uint64_t version = t.poseVersion();
    if (version != b.poseVersion) {
      b.poseVersion = version;
      const btTransform pose = ObjectPose(t);
      if (!SameTransform(pose, b.body->getWorldTransform())) {
        b.body->setWorldTransform(pose);
        if (b.kinematic) {
          MarkMoved(b);
        } else {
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
      if (b.kinematic) MarkMoved(b);
    }
  });

  colliderSlots.ForEach([&](std::size_t i) {
    ColliderEntry& e = *colliders[i];
    if (e.collider == nullptr || !e.inWorld) return;
    if (e.owner != nullptr) {
      // Triggers and triangle meshes of a body ride on it; their offset is refreshed when they
      // move.
      if (e.moved) {
        e.local =
            ObjectPose(e.owner->rb->transform()).inverse() * ColliderPose(*e.collider, e.scale);
        e.moved = false;
        if (e.owner->kinematic) MarkMoved(e);
      } else if (e.owner->kinematic && e.owner->still && e.placedOwner == e.owner &&
                 e.placedMove == e.owner->movedStep && e.placedSerial == e.serial &&
                 e.placedBuilds == bodyBuilds) {
        return;  // placed on its resting owner since the owner last moved
      }
      e.object->setWorldTransform(e.owner->body->getWorldTransform() * e.local);
      e.placedOwner = e.owner;
      e.placedMove = e.owner->movedStep;
      e.placedSerial = e.serial;
      e.placedBuilds = bodyBuilds;
    } else if (e.moved) {
      e.moved = false;
      e.object->setWorldTransform(ColliderPose(*e.collider, e.scale));
      world.updateSingleAabb(e.object.get());
      if (e.trigger) MarkMoved(e);
    }
  });
}

void PhysicsWorld::Impl::MarkMoved(BodyEntry& b) {
  b.movedStep = steps;
  if (b.still) {
    b.still = false;
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  }
  for (ColliderEntry* e : b.colliders)
    if (e->inWorld) MarkMoved(*e);
}

void PhysicsWorld::Impl::MarkMoved(ColliderEntry& e) {
  e.movedStep = steps;
  if (e.still) {
    e.still = false;
    e.object->forceActivationState(DISABLE_DEACTIVATION);
  }
}

void PhysicsWorld::Impl::SleepStill() {
  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    if (b.rb == nullptr || !b.inWorld || !b.kinematic || b.still || b.movedStep == steps) return;
    b.still = true;
    b.body->forceActivationState(ISLAND_SLEEPING);
  });
  colliderSlots.ForEach([&](std::size_t i) {
    ColliderEntry& e = *colliders[i];
    if (e.collider == nullptr || !e.inWorld || e.still || e.movedStep == steps) return;
    const bool movesWhenTold = e.owner != nullptr ? e.owner->kinematic : e.trigger;
    if (!movesWhenTold) return;
    e.still = true;
    e.object->forceActivationState(ISLAND_SLEEPING);
  });
}

void PhysicsWorld::Impl::WriteBack() {
  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    if (b.rb == nullptr || !b.inWorld || b.kinematic || !b.body->isActive()) return;
    const btTransform& w = b.body->getWorldTransform();
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
    b.poseVersion = t.poseVersion();
    // Our own write-back is no news to the colliders on this object.
    for (ColliderEntry* e : b.colliders)
      if (&e->collider->gameObject() == &b.rb->gameObject() && !e->trigger)
        e->poseVersion = b.poseVersion;
  });
}

}  // namespace platform
