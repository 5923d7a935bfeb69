/*
 * Runs one physics step: transform changes go into Bullet, Bullet simulates, and the new poses go
 * back to the transforms before pairs are delivered. MarkMoved and SleepStill share the awake
 * lists and the step counter to let kinematic bodies and colliders sleep while nothing moves them.
 * Step's order matters because its parts share activeBodies and steps.
 */
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ToGlm;

void PhysicsWorld::Impl::Step(float dt) {
  SyncBeforeStep();
  // Cleared only after the sync, which still reads the last step's list to carry riders along; the
  // motion states refill it during stepSimulation.
  activeBodies.clear();
  world.stepSimulation(dt, 0, dt);
  for (BodyEntry* b : activeBodies)
    if (b->rb != nullptr && b->inBullet) solidChanges.Add(*b->body);
  // Bullet's own step works out the speed of the kinematic bodies in its world.
  for (BodyEntry* b : awakeBodies)
    if (b->rb != nullptr && b->inWorld && !b->inBullet && !b->still)
      b->body->saveKinematicState(dt);
  // Must run before ++steps: a body marked in step 5 has movedStep 5 and stays awake; in step 6,
  // left unmarked, it is put to sleep.
  SleepStill();
  ++steps;
  WriteBack();
  CollectPairs();
  DiffPairs();
  Deliver();
}

void PhysicsWorld::Impl::MarkMoved(BodyEntry& b) {
  b.movedStep = steps;
  ListAwake(b);
  if (b.still) {
    b.still = false;
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  }
  for (ColliderEntry* e : b.colliders)
    if (e->inWorld) MarkMoved(*e);
}

void PhysicsWorld::Impl::MarkMoved(ColliderEntry& e) {
  e.movedStep = steps;
  ListAwake(e);
  if (e.still) {
    e.still = false;
    e.object->forceActivationState(DISABLE_DEACTIVATION);
  }
}

void PhysicsWorld::Impl::SleepStill() {
  std::size_t kept = 0;
  for (BodyEntry* entry : awakeBodies) {
    BodyEntry& b = *entry;
    if (b.rb != nullptr && b.inWorld && b.kinematic && !b.still && b.movedStep == steps) {
      awakeBodies[kept++] = &b;
      continue;
    }
    // Cleared as the entry drops off the list, or ListOnce would never list it again.
    b.listedAwake = false;
    if (b.rb == nullptr || !b.inWorld || !b.kinematic || b.still) continue;
    b.still = true;
    b.body->forceActivationState(ISLAND_SLEEPING);
  }
  awakeBodies.resize(kept);
  kept = 0;
  for (ColliderEntry* entry : awakeColliders) {
    ColliderEntry& e = *entry;
    const bool movesWhenTold =
        e.collider != nullptr && e.inWorld && (e.owner != nullptr ? e.owner->kinematic : e.trigger);
    if (movesWhenTold && !e.still && e.movedStep == steps) {
      awakeColliders[kept++] = &e;
      continue;
    }
    e.listedAwake = false;
    if (!movesWhenTold || e.still) continue;
    e.still = true;
    e.object->forceActivationState(ISLAND_SLEEPING);
  }
  awakeColliders.resize(kept);
}

void PhysicsWorld::Impl::WriteBack() {
  for (BodyEntry* entry : activeBodies) {
    BodyEntry& b = *entry;
    if (b.rb == nullptr || !b.inWorld || b.kinematic || !b.body->isActive() || !b.rb->poseSynced())
      continue;
    ++lastSyncCount;
    const btTransform& w = b.body->getWorldTransform();
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
    // Read after the write, so the next sync does not take the write for a move of the transform.
    b.poseVersion = t.poseVersion();
    // Our own write-back is no news to the colliders on this object.
    for (ColliderEntry* e : b.colliders)
      if (&e->collider->gameObject() == &b.rb->gameObject() && !e->trigger)
        e->poseVersion = b.poseVersion;
  }
}

}  // namespace platform
