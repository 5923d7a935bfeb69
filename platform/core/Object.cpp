#include "platform/core/Object.h"

#include <limits>
#include <stdexcept>

namespace platform {
namespace detail {
HandleTable& Handles() {
  static HandleTable table;
  return table;
}
}  // namespace detail

namespace {
std::int32_t gNextInstanceId = 1;
}

Object::Object() {
  if (gNextInstanceId == std::numeric_limits<std::int32_t>::max())
    throw std::overflow_error("instance ids exhausted");
  instanceId_ = gNextInstanceId++;
  auto& table = detail::Handles();
  if (!table.free.empty()) {
    slot_ = table.free.back();
    table.free.pop_back();
  } else {
    slot_ = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
    // Every slot may come back to the free list; its room is made now, not when objects die.
    if (table.free.capacity() < table.slots.capacity()) table.free.reserve(table.slots.capacity());
  }
  table.slots[slot_].object = this;
  generation_ = table.slots[slot_].generation;
}

Object::~Object() {
  ReleaseHandle();
}

void Object::ReleaseHandle() {
  if (handleReleased_) return;
  handleReleased_ = true;
  auto& table = detail::Handles();
  auto& s = table.slots[slot_];
  s.object = nullptr;
  // Generation 0 is the empty handle's.
  if (++s.generation == 0) s.generation = 1;
  table.free.push_back(slot_);
}

}  // namespace platform
