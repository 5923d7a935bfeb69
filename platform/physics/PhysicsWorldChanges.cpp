/*
 * Records the boxes where solid collision objects appear, vanish or move, so that whoever kept an
 * earlier count can ask whether a region was disturbed since. The broadphase overrides log first
 * and call Bullet's own method last, because the proxy's old box is overwritten or gone
 * afterwards. The log is a ring that forgets its oldest boxes, and it answers yes whenever it
 * can't tell.
 */
#include <algorithm>
#include <atomic>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {
namespace detail {

namespace {

// Each log's counts start 2^40 past the last one's, further than any world logs in its life.
std::uint64_t NextLogStart() {
  // Atomic, so logs made on different threads still get different starts. The first log starts at
  // 1 << 40, so a count of 0 is older than any log and Touches answers yes to it.
  static std::atomic<std::uint64_t> logs{0};
  return ++logs << 40;
}

}  // namespace

SolidChangeLog::SolidChangeLog() : boxes_(kRoom), first_(NextLogStart()), count_(first_) {}

void SolidChangeLog::Add(const btVector3& min, const btVector3& max) {
  boxes_[count_ % kRoom] = {min, max};
  ++count_;
}

void SolidChangeLog::Add(const btCollisionObject& o) {
  if (!IsSolid(o) || o.getCollisionShape() == nullptr) return;
  btVector3 min, max;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), min, max);
  // The proxy may still hold the box from before a move, so the joined box covers both where the
  // object was and where it is now.
  if (const btBroadphaseProxy* proxy = o.getBroadphaseHandle()) {
    min.setMin(proxy->m_aabbMin);
    max.setMax(proxy->m_aabbMax);
  }
  Add(min, max);
}

bool SolidChangeLog::Touches(std::uint64_t since, const btVector3& min,
                             const btVector3& max) const {
  // A count from before this log, ahead of it, or more than 4096 boxes behind can't be checked. At
  // exactly 4096 behind, the whole ring is still what the caller missed.
  if (since < first_ || since > count_ || count_ - since > kRoom) return true;
  for (std::uint64_t i = since; i < count_; ++i) {
    const Box& b = boxes_[i % kRoom];
    if (b.min.x() <= max.x() && min.x() <= b.max.x() && b.min.y() <= max.y() &&
        min.y() <= b.max.y() && b.min.z() <= max.z() && min.z() <= b.max.z())
      return true;
  }
  return false;
}

btBroadphaseProxy* LoggingBroadphase::createProxy(const btVector3& min, const btVector3& max,
                                                  int shapeType, void* object, int group, int mask,
                                                  btDispatcher* dispatcher) {
  // Bullet's world hands over the collision object as the proxy's client.
  if (object != nullptr && IsSolid(*static_cast<const btCollisionObject*>(object)))
    log_.Add(min, max);
  return btDbvtBroadphase::createProxy(min, max, shapeType, object, group, mask, dispatcher);
}

void LoggingBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (object != nullptr && IsSolid(*object)) log_.Add(proxy->m_aabbMin, proxy->m_aabbMax);
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void LoggingBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& min,
                                const btVector3& max, btDispatcher* dispatcher) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (object != nullptr && IsSolid(*object) &&
      (min != proxy->m_aabbMin || max != proxy->m_aabbMax)) {
    // One box spans both places: a move from x 0..1 to x 5..6 is logged as 0..6. That may report a
    // region in between that nothing touched, but misses neither end.
    btVector3 low = min, high = max;
    low.setMin(proxy->m_aabbMin);
    high.setMax(proxy->m_aabbMax);
    log_.Add(low, high);
  }
  btDbvtBroadphase::setAabb(proxy, min, max, dispatcher);
}

}  // namespace detail
}  // namespace platform
