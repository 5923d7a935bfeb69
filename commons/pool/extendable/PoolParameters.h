#pragma once

#include <cstdint>
#include <functional>

namespace tarvo::Commons::Pool::Extendable {

// The bounds of an extendable pool.
struct PoolParameters {
  std::uint32_t min = 0;          // elements made by BufferElements
  std::uint32_t max = 0;          // idle elements allowed before the back-off starts destroying
  std::uint32_t maxCapacity = 0;  // size of the idle queue; most elements alive at once
  bool willWakeUpNextElement = false;  // WakeElement on every hand-out
};

// Asked on every Refresh while more than `max` elements are idle, with the seconds since the
// back-off last restarted and the seconds since it last destroyed (of whatever time base the
// owner refreshes with). Answers whether to destroy now, and how many (`count`).
using BackOffPredicateType =
    std::function<bool(float elapsedTime, float deltaTime, std::uint32_t& count)>;

// Contract of the extendable pool's elements, called in this order over an element's life:
// InitElement when made, WakeElement when handed out (if the pool wakes), ResetElement and
// SleepElement when taken back.
class IPoolable {
 public:
  virtual ~IPoolable() = default;
  virtual void InitElement() = 0;
  virtual void SleepElement() = 0;
  virtual void WakeElement() = 0;
  virtual void ResetElement() = 0;
};

}  // namespace tarvo::Commons::Pool::Extendable
