#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "commons/pool/extendable/PoolErrors.h"

namespace tarvo::Commons::Pool::Extendable {

// A fixed-size ring buffer: made once with its size, then enqueueing and dequeueing allocate
// nothing. Enqueueing into a full queue or dequeueing from an empty one is an
// InvalidOperationError.
template <class T>
class PoolQueue {
 public:
  explicit PoolQueue(std::size_t size) : nodes(size), size(size) {}

  void Enqueue(T value) {
    if (count == size) [[unlikely]]
      ThrowFull();
    nodes[emptySpot] = std::move(value);
    if (++emptySpot == size) emptySpot = 0;
    ++count;
  }

  T Dequeue() {
    if (count == 0) [[unlikely]]
      ThrowEmpty();
    T value = std::move(nodes[current]);
    // Dropped values must not keep what they own alive; plain values need no clearing.
    if constexpr (!std::is_trivially_copyable_v<T>) nodes[current] = T{};
    if (++current == size) current = 0;
    --count;
    return value;
  }

  // Emptiness and fullness follow from the count alone, which keeps each step to a few writes.
  bool IsEmpty() const { return count == 0; }
  bool IsFull() const { return count == size; }
  std::size_t Count() const { return count; }
  std::size_t Size() const { return size; }

 private:
  // Out of line so that the hot paths stay small enough to inline.
  [[noreturn, gnu::cold, gnu::noinline]] static void ThrowFull() {
    throw InvalidOperationError("Pool queue is full. Cannot enqueue any more objects.");
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void ThrowEmpty() {
    throw InvalidOperationError("Trying to dequeue an empty pool queue.");
  }

  std::vector<T> nodes;
  std::size_t size;
  std::size_t current = 0;    // read index
  std::size_t emptySpot = 0;  // write index
  std::size_t count = 0;      // (emptySpot - current) modulo the size, or the size when full
};

}  // namespace tarvo::Commons::Pool::Extendable
