/*
 * Turns the contact points Bullet holds into trigger and collision callbacks on components.
 * CollectPairs reduces manifolds to a sorted list of touching pairs, DiffPairs merges it with the
 * previous list into events, and Deliver calls the components. They must run in that order, since
 * events index into the contacts CollectPairs gathered. Pairs are named by slot and serial, not by
 * pointer, so a collider that a callback disables or removes is noticed before it is read again.
 */
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {
namespace detail {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
      (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
    return false;
  const ProxyInfo* a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const ProxyInfo* b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  // Objects that carry no ProxyInfo are judged by group and mask alone.
  if (a == nullptr || b == nullptr) return true;
  if (a->owner != nullptr && a->owner == b->owner) return false;
  // The flags of both sides are joined, so one side is enough to qualify. A trigger needs a body
  // on either side: two static triggers give 1 | 1 = 1 and are dropped. Solids need a dynamic
  // body: static against kinematic gives 0 | 2 = 2 and is dropped too.
  const std::uint8_t any = a->flags | b->flags;
  if ((any & kTrigger) != 0) return (any & kHasBody) != 0;
  return (any & kDynamic) != 0;
}

}  // namespace detail

using detail::EventType;
using detail::InfoOf;
using detail::Pair;
using detail::PairEvent;
using detail::PairKey;
using detail::ProxyInfo;
using detail::Resolve;
using detail::ToGlm;

namespace {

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

// The body one side of a pair belongs to, if any.
Rigidbody* BodyOf(const PairKey& k, bool second, const std::vector<detail::ColliderEntry*>& all) {
  const detail::BodyEntry* owner = all[second ? k.b : k.a]->owner;
  return owner != nullptr ? owner->rb : nullptr;
}

}  // namespace

// Every point of one manifold belongs to the same collider pair (a compound gets a manifold per
// child), so pairs are built per manifold and only the pairs are sorted.
void PhysicsWorld::Impl::CollectPairs() {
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
      // Bullet also keeps points that are still slightly apart. One at 0.01 is skipped, one at
      // -0.002 (overlapping) counts, and a manifold with only skipped points makes no pair.
      if (pt.getDistance() > detail::kTouchDistance) continue;
      if (pair == nullptr) {
        ColliderEntry* a = Resolve(p0, pt.m_index0);
        ColliderEntry* b = Resolve(p1, pt.m_index1);
        // The remaining points belong to the same two colliders, so the whole manifold is given
        // up.
        if (!Touches(a, b)) break;
        // The lower slot always comes first, so a pair has the same key in whichever order Bullet
        // reports it. Slots 7 and 3 become the key (3, 7) with flip set, and the normals are
        // turned to match.
        flip = a->slot > b->slot;
        if (flip) std::swap(a, b);
        // The contacts are noted by index, because the vector may move its storage while it grows.
        current.push_back(Pair{PairKey{a->slot, a->serial, b->slot, b->serial},
                               a->trigger || b->trigger,
                               static_cast<std::uint32_t>(contacts.size()), 0});
        // Stays valid for the rest of this manifold, as current gets at most one new pair per
        // manifold.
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
  // DiffPairs walks both lists side by side and relies on this order.
  std::sort(current.begin(), current.end(),
            [](const Pair& x, const Pair& y) { return x.key < y.key; });
  // Two manifolds never share a collider pair; should they, the first one's points count.
  current.erase(std::unique(current.begin(), current.end(),
                            [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                current.end());
}

// Whether two colliders' contact makes a pair event (the broadphase filter let them meet).
bool PhysicsWorld::Impl::Touches(const ColliderEntry* a, const ColliderEntry* b) const {
  if (a == nullptr || b == nullptr || a == b || a->collider == nullptr || b->collider == nullptr)
    return false;
  if (a->owner != nullptr && a->owner == b->owner) return false;
  // A body's compound has a single proxy in the broadphase, with one group and mask for all its
  // children, so the layers are judged again here for the two colliders themselves.
  if ((Row(a->layer) & LayerBit(b->layer)) == 0) return false;
  if (a->trigger || b->trigger) return a->owner != nullptr || b->owner != nullptr;
  return detail::IsDynamic(*a) || detail::IsDynamic(*b);
}

bool PhysicsWorld::Impl::KeyAlive(const PairKey& k) const {
  // Entries stay in the pool after their collider has gone, so the slots of an old key can still
  // be looked up. The null checks must come before the calls on the colliders.
  const ColliderEntry& a = *colliders[k.a];
  const ColliderEntry& b = *colliders[k.b];
  // A collider that is disabled or deactivated has left the world (new serial); one marked for
  // destruction is still in it until the end of the frame.
  return a.collider != nullptr && b.collider != nullptr && a.serial == k.serialA &&
         b.serial == k.serialB && !a.collider->IsDestroying() && !b.collider->IsDestroying();
}

void PhysicsWorld::Impl::DiffPairs() {
  events.clear();
  std::size_t i = 0, j = 0;
  while (i < current.size() || j < previous.size()) {
    // A merge of two sorted lists. With current {A, C} and previous {B, C}, A is only in current
    // and enters, B is only in previous and ends, and C is in both.
    if (j == previous.size() || (i < current.size() && current[i].key < previous[j].key)) {
      const Pair& p = current[i++];
      events.push_back(PairEvent{p.trigger ? EventType::TriggerEnter : EventType::CollisionEnter,
                                 p.key, p.first, p.count});
    } else if (i == current.size() || previous[j].key < current[i].key) {
      const Pair& p = previous[j++];
      // A solid pair ends without an event, and so does a trigger pair when one of its colliders
      // has left the world or is being destroyed.
      if (p.trigger && KeyAlive(p.key))
        events.push_back(PairEvent{EventType::TriggerExit, p.key, 0, 0});
    } else {
      // The pair touched in both steps. A solid one gets a stay event with this step's points, a
      // trigger one gets nothing unless its kind changed.
      const Pair& p = current[i++];
      const Pair& before = previous[j++];
      if (p.trigger != before.trigger) {
        // A pair that turned from solid to trigger (or back) starts over.
        if (before.trigger) events.push_back(PairEvent{EventType::TriggerExit, p.key, 0, 0});
        events.push_back(PairEvent{p.trigger ? EventType::TriggerEnter : EventType::CollisionEnter,
                                   p.key, p.first, p.count});
      } else if (!p.trigger) {
        events.push_back(PairEvent{EventType::CollisionStay, p.key, p.first, p.count});
      }
    }
  }
  // This step's pairs become the ones to compare with next time. Events hold copies of the keys
  // and ranges, so they don't depend on either list.
  previous.swap(current);
}

// Whether some component of `self`'s object or of its body's object may implement `callback`.
bool PhysicsWorld::Impl::Listens(const PairEvent& ev, bool second, const Collider& self,
                                 std::uint8_t callback) const {
  if ((self.gameObject().contactListeners() & callback) != 0) return true;
  const Rigidbody* rb = BodyOf(ev.key, second, colliders);
  return rb != nullptr && (rb->gameObject().contactListeners() & callback) != 0;
}

// Sends one side of an event to the components of `self`'s object and of its body's object,
// while the pair lives; an object none of whose components implements `callback` is passed by.
template <class Call>
void PhysicsWorld::Impl::SendTo(const PairEvent& ev, bool second, Collider& self,
                                std::uint8_t callback, Call&& call) {
  // The body's object is added only if it differs from the collider's own, or its components would
  // be called twice.
  GameObject* targets[2] = {&self.gameObject(), nullptr};
  if (Rigidbody* rb = BodyOf(ev.key, second, colliders);
      rb != nullptr && &rb->gameObject() != targets[0])
    targets[1] = &rb->gameObject();
  for (GameObject* go : targets) {
    if (go == nullptr || (go->contactListeners() & callback) == 0) continue;
    // Goes by index and reads the size anew each time, because a callback may add or remove
    // components, which would invalidate an iterator.
    for (std::size_t k = 0; k < go->components().size(); ++k) {
      // Checked before each component, since the callback just made may have disabled or destroyed
      // either collider.
      if (!KeyAlive(ev.key)) return;
      Component* c = go->components()[k].get();
      if (c->isActiveAndEnabled()) call(*c);
    }
  }
}

void PhysicsWorld::Impl::Deliver() {
  for (const PairEvent& ev : events) {
    // Callbacks of an earlier event may have ended this pair, and a freed entry's collider is
    // null, so this comes before the references are taken.
    if (!KeyAlive(ev.key)) continue;
    Collider& a = *colliders[ev.key.a]->collider;
    Collider& b = *colliders[ev.key.b]->collider;
    if (logEvents)
      log::Info("physics step {}: {} '{}' / '{}'", steps, EventName(ev.type), a.gameObject().name(),
                b.gameObject().name());
    switch (ev.type) {
      case EventType::TriggerEnter:
        SendTo(ev, false, a, Component::kTriggerEnter, [&](Component& c) { c.OnTriggerEnter(b); });
        // Side a's callbacks may have ended the pair, and SendTo reads its collider's object
        // before its own first check.
        if (KeyAlive(ev.key))
          SendTo(ev, true, b, Component::kTriggerEnter, [&](Component& c) { c.OnTriggerEnter(a); });
        break;
      case EventType::TriggerExit:
        SendTo(ev, false, a, Component::kTriggerExit, [&](Component& c) { c.OnTriggerExit(b); });
        if (KeyAlive(ev.key))
          SendTo(ev, true, b, Component::kTriggerExit, [&](Component& c) { c.OnTriggerExit(a); });
        break;
      case EventType::CollisionEnter:
      case EventType::CollisionStay: {
        const bool enter = ev.type == EventType::CollisionEnter;
        const std::uint8_t callback =
            enter ? Component::kCollisionEnter : Component::kCollisionStay;
        const std::span<const ContactPoint> points(contacts.data() + ev.first, ev.count);
        // Asked first so that no Collision is built when nobody on this side listens.
        if (Listens(ev, false, a, callback)) {
          Collision forA{&a, &b, BodyOf(ev.key, true, colliders), points};
          SendTo(ev, false, a, callback, [&](Component& c) {
            if (enter)
              c.OnCollisionEnter(forA);
            else
              c.OnCollisionStay(forA);
          });
          // Leaves the switch, so side b hears nothing of a pair that ended during side a's
          // callbacks.
          if (!KeyAlive(ev.key)) break;
        }
        if (!Listens(ev, true, b, callback)) break;
        // The stored normals point towards a. Side b gets a turned copy, so each side sees normals
        // pointing towards itself, and the points in contacts stay as they were. The buffer is
        // shared and refilled for the next event that needs it.
        flipped.assign(points.begin(), points.end());
        for (ContactPoint& p : flipped)
          p.normal = -p.normal;
        Collision forB{&b, &a, BodyOf(ev.key, false, colliders), flipped};
        SendTo(ev, true, b, callback, [&](Component& c) {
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

}  // namespace platform
