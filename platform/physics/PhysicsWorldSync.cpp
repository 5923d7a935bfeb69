#include <algorithm>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/LifecycleScheduler.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ColliderPose;
using detail::HasOwnObject;
using detail::ObjectPose;
using detail::SameTransform;
using detail::TransformWatch;

namespace detail {

void BodyMotion::getWorldTransform(btTransform& pose) const {
  pose = entry->body->getWorldTransform();
}

void BodyMotion::setWorldTransform(const btTransform& /*pose*/) {
  impl->activeBodies.push_back(entry);
}

void TransformWatch::PoseChanged(Transform& /*t*/) {
  if (queued) return;
  queued = true;
  impl->changedWatches.push_back(this);
}

}  // namespace detail

namespace {

// A kinematic body always follows its transform; a dynamic one unless its pose is not synced.
bool FollowsTransform(const detail::BodyEntry& b) {
  return b.kinematic || b.rb->poseSynced();
}

template <class Entry>
void SortBySlot(std::vector<Entry*>& list) {
  std::sort(list.begin(), list.end(),
            [](const Entry* a, const Entry* b) { return a->slot < b->slot; });
}

// Lists an entry once; its flag says it is on the list until the list is taken.
template <class Entry>
void ListOnce(bool& listed, std::vector<Entry*>& list, Entry& entry) {
  if (listed) return;
  listed = true;
  list.push_back(&entry);
}

}  // namespace

void PhysicsWorld::Impl::GrowWatchPool() {
  const std::size_t count = std::max(detail::kFirstColliderBatch, watchCount);
  watchBatches.push_back(std::make_unique<TransformWatch[]>(count));
  watchCount += count;
  freeWatches.reserve(watchCount);
  changedWatches.reserve(watchCount);
  draining.reserve(watchCount);
  TransformWatch* batch = watchBatches.back().get();
  for (std::size_t i = count; i-- > 0;) {
    batch[i].impl = this;
    freeWatches.push_back(&batch[i]);
  }
}

TransformWatch& PhysicsWorld::Impl::WatchOf(Transform& t) {
  if (PoseListener* listener = t.poseListener()) {
    auto* w = dynamic_cast<TransformWatch*>(listener);
    if (w == nullptr || w->impl != this)
      throw std::logic_error("a transform of the physics world has another pose listener");
    return *w;
  }
  if (freeWatches.empty()) GrowWatchPool();
  TransformWatch& w = *freeWatches.back();
  freeWatches.pop_back();
  w.transform = &t;
  w.colliders = nullptr;
  w.body = nullptr;
  t.SetPoseListener(&w);
  // The first read of the pose: from here on every change is heard of.
  w.PoseChanged(t);
  return w;
}

void PhysicsWorld::Impl::ReleaseIfUnused(TransformWatch& w) {
  if (w.colliders != nullptr || w.body != nullptr) return;
  w.transform->SetPoseListener(nullptr);
  w.transform = nullptr;
  // A queued watch goes back to the pool once the step has taken it off its list.
  if (!w.queued) freeWatches.push_back(&w);
}

void PhysicsWorld::Impl::Watch(ColliderEntry& e) {
  TransformWatch& w = WatchOf(e.collider->transform());
  e.watch = &w;
  e.nextWatched = w.colliders;
  w.colliders = &e;
}

void PhysicsWorld::Impl::Unwatch(ColliderEntry& e) {
  TransformWatch* w = e.watch;
  if (w == nullptr) return;
  for (ColliderEntry** link = &w->colliders; *link != nullptr; link = &(*link)->nextWatched)
    if (*link == &e) {
      *link = e.nextWatched;
      break;
    }
  e.watch = nullptr;
  e.nextWatched = nullptr;
  ReleaseIfUnused(*w);
}

void PhysicsWorld::Impl::Watch(BodyEntry& b) {
  TransformWatch& w = WatchOf(b.rb->transform());
  w.body = &b;
  b.watch = &w;
}

void PhysicsWorld::Impl::Unwatch(BodyEntry& b) {
  TransformWatch* w = b.watch;
  if (w == nullptr) return;
  w->body = nullptr;
  b.watch = nullptr;
  ReleaseIfUnused(*w);
}

void PhysicsWorld::Impl::MarkPoseChanged(ColliderEntry& e) {
  e.moved = true;
  ListOnce(e.listedMoved, movedColliders, e);
}

void PhysicsWorld::Impl::ListAwake(BodyEntry& b) {
  ListOnce(b.listedAwake, awakeBodies, b);
}

void PhysicsWorld::Impl::ListAwake(ColliderEntry& e) {
  ListOnce(e.listedAwake, awakeColliders, e);
}

void PhysicsWorld::Impl::ListPlace(ColliderEntry& e) {
  ListOnce(e.listedPlace, placing, e);
}

void PhysicsWorld::Impl::ListSync(BodyEntry& b) {
  ListOnce(b.listedSync, syncBodies, b);
}

void PhysicsWorld::Impl::SyncBeforeStep() {
  ApplyChangedBodySettings();
  lastSyncCount = 0;
  // Destroy requests and layer changes are not told to the world one by one: when any was made
  // since the last step, every entry is looked at, as it comes in slot order.
  const std::uint64_t destroys = LifecycleScheduler::DestroyRequestCount();
  const std::uint64_t layers = GameObject::LayerChangeCount();
  const bool destroyed = destroys != destroyRequestsSeen;
  const bool walkAll = destroyed || layers != layerChangesSeen;
  destroyRequestsSeen = destroys;
  layerChangesSeen = layers;
  if (destroyed) RemoveDestroyingBodies();
  DrainChangedWatches(!walkAll);
  if (walkAll) {
    colliderSlots.ForEach([&](std::size_t i) { SyncCollider(*colliders[i], true); });
  } else {
    SortBySlot(changedColliders);
    for (std::size_t i = 0; i < changedColliders.size(); ++i)
      SyncCollider(*changedColliders[i], false);
  }
  SyncBodies();
  PlaceOwnObjects();
}

void PhysicsWorld::Impl::RemoveDestroyingBodies() {
  bodySlots.ForEach([&](std::size_t i) {
    BodyEntry& b = *bodies[i];
    // Activation and enabling are reported through OnDisable; only a pending destroy is not.
    if (b.rb != nullptr && b.rb->IsDestroying()) UnregisterBody(*b.rb);
  });
}

void PhysicsWorld::Impl::DrainChangedWatches(bool listColliders) {
  draining.swap(changedWatches);
  changedColliders.clear();
  for (TransformWatch* w : draining) {
    w->queued = false;
    if (w->transform == nullptr) {
      freeWatches.push_back(w);
      continue;
    }
    const std::uint64_t version = w->transform->poseVersion();
    if (listColliders)
      for (ColliderEntry* e = w->colliders; e != nullptr; e = e->nextWatched)
        if (e->poseVersion != version) changedColliders.push_back(e);
    if (w->body != nullptr && w->body->poseVersion != version && FollowsTransform(*w->body))
      ListSync(*w->body);
  }
  draining.clear();
}

void PhysicsWorld::Impl::SyncCollider(ColliderEntry& e, bool checkAll) {
  if (e.collider == nullptr) return;
  Collider& c = *e.collider;
  if (checkAll) {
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
  }
  Transform& t = c.transform();
  const std::uint64_t version = t.poseVersion();
  if (version == e.poseVersion) return;
  ++lastSyncCount;
  e.poseVersion = version;
  MarkPoseChanged(e);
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
}

void PhysicsWorld::Impl::ListRiders(BodyEntry& b) {
  for (ColliderEntry* c : b.colliders)
    if (c->inWorld && HasOwnObject(*c)) ListPlace(*c);
}

void PhysicsWorld::Impl::SyncBodies() {
  // Bodies whose solid children moved relative to them.
  for (ColliderEntry* e : movedColliders)
    if (e->collider != nullptr && e->moved && e->owner != nullptr && !HasOwnObject(*e))
      ListSync(*e->owner);
  SortBySlot(syncBodies);
  for (std::size_t i = 0; i < syncBodies.size(); ++i) {
    BodyEntry& b = *syncBodies[i];
    b.listedSync = false;
    if (b.rb == nullptr || !b.inWorld) continue;
    if (!FollowsTransform(b)) {
      // Its transform stands for it no more: what moves there is not news to the body.
      for (ColliderEntry* c : b.solids)
        c->moved = false;
      continue;
    }
    ++lastSyncCount;
    Transform& t = b.rb->transform();
    const std::uint64_t version = t.poseVersion();
    if (version != b.poseVersion) {
      b.poseVersion = version;
      const btTransform pose = ObjectPose(t);
      if (!SameTransform(pose, b.body->getWorldTransform())) {
        if (b.inBullet) solidChanges.Add(*b.body);
        b.body->setWorldTransform(pose);
        if (b.inBullet) solidChanges.Add(*b.body);
        if (b.kinematic) {
          MarkMoved(b);
        } else {
          // Moving a dynamic body's transform teleports it.
          b.body->setInterpolationWorldTransform(pose);
          b.body->activate(true);
        }
        ListRiders(b);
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
      if (!childMoved && b.inBullet) solidChanges.Add(*b.body);
      c.local = local;
      b.compound->updateChildTransform(static_cast<int>(k), local, false);
      childMoved = true;
    }
    if (childMoved) {
      b.compound->recalculateLocalAabb();
      world.updateSingleAabb(b.body.get());
      if (b.inBullet) solidChanges.Add(*b.body);
      if (b.kinematic) MarkMoved(b);
    }
  }
  syncBodies.clear();
}

void PhysicsWorld::Impl::PlaceOwnObjects() {
  // What rides on a body Bullet moved in the last step follows it.
  for (BodyEntry* b : activeBodies)
    if (b->rb != nullptr && b->inWorld) ListRiders(*b);
  for (ColliderEntry* e : movedColliders)
    if (e->collider != nullptr && e->moved && e->inWorld) ListPlace(*e);
  // Riders are only given poses, in any order; what has no body moves in the broadphase, which
  // keeps the slot order.
  std::size_t unowned = 0;
  for (ColliderEntry* entry : placing) {
    ColliderEntry& e = *entry;
    e.listedPlace = false;
    if (e.collider == nullptr || !e.inWorld) continue;
    if (e.owner == nullptr) {
      placing[unowned++] = &e;
      continue;
    }
    ++lastSyncCount;
    // Triggers and triangle meshes of a body ride on it; their offset is refreshed when they
    // move.
    if (e.moved) {
      BodyEntry& b = *e.owner;
      if (b.inverseStep != steps) {
        b.inverse = ObjectPose(b.rb->transform()).inverse();
        b.inverseStep = steps;
      }
      e.local = b.inverse * ColliderPose(*e.collider, e.scale);
      e.moved = false;
      if (b.kinematic) MarkMoved(e);
    }
    solidChanges.Add(*e.object);
    e.object->setWorldTransform(e.owner->body->getWorldTransform() * e.local);
    solidChanges.Add(*e.object);
  }
  placing.resize(unowned);
  SortBySlot(placing);
  for (ColliderEntry* entry : placing) {
    ColliderEntry& e = *entry;
    if (!e.moved) continue;
    ++lastSyncCount;
    e.moved = false;
    solidChanges.Add(*e.object);
    e.object->setWorldTransform(ColliderPose(*e.collider, e.scale));
    world.updateSingleAabb(e.object.get());
    solidChanges.Add(*e.object);
    if (e.trigger) MarkMoved(e);
  }
  placing.clear();
  // What is still to be placed (a collider out of Bullet, a solid of a body rebuilt midway)
  // stays listed for the next step.
  std::size_t kept = 0;
  for (ColliderEntry* e : movedColliders) {
    if (e->collider != nullptr && e->moved)
      movedColliders[kept++] = e;
    else
      e->listedMoved = false;
  }
  movedColliders.resize(kept);
}

}  // namespace platform
