#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "commons/pool/extendable/PoolBackoffEngine.h"
#include "commons/pool/extendable/PoolErrors.h"
#include "commons/pool/extendable/PoolParameters.h"
#include "commons/pool/extendable/PoolQueue.h"

namespace tarvo::Commons::Pool::Extendable {

// A bounded pool of T (an IPoolable) with a lower and upper element count, a hard capacity and a
// back-off that destroys idle elements while more than `max` of them wait. Elements are named by
// pointer; the pool or the engine owns them (see the kinds). Once the pool has grown to its
// working size, handing out and taking back allocate nothing. Main thread only.
template <class T>
class PoolBase {
  static_assert(std::is_base_of_v<IPoolable, T>, "pooled elements must be IPoolable");

 public:
  explicit PoolBase(const PoolParameters& parameters, BackOffPredicateType backOffPredicate = {})
      : parameters(parameters),
        hasBeenSetup(parameters.maxCapacity >= parameters.max && parameters.max >= parameters.min &&
                     parameters.max > 0),
        queue(parameters.maxCapacity),
        backoffEngine(backOffPredicate ? std::move(backOffPredicate)
                                       : BackOffPredicateType(&PoolBackoffEngine::DefaultPredicate),
                      [this] { return DestroyOldestIdle(); }) {
    records.reserve(parameters.maxCapacity);
    freeRecords.reserve(parameters.maxCapacity);
  }
  virtual ~PoolBase() = default;
  PoolBase(const PoolBase&) = delete;
  PoolBase& operator=(const PoolBase&) = delete;

  // Makes `min` idle elements. Throws PoolNotReadyException when the parameters fail the set-up
  // check (maxCapacity >= max >= min, max > 0).
  virtual void BufferElements() {
    if (!hasBeenSetup) throw PoolNotReadyException();
    for (std::uint32_t i = 0; i < parameters.min; ++i) {
      T& e = CreateNew();
      e.InitElement();
      e.SleepElement();
    }
  }

  // Takes every element back (the last handed out first) and destroys all of them.
  virtual void ClearElements() {
    std::vector<std::uint32_t> inUse;
    for (std::uint32_t i = 0; i < records.size(); ++i)
      if (records[i].handedOut != 0) inUse.push_back(i);
    std::sort(inUse.begin(), inUse.end(), [this](std::uint32_t a, std::uint32_t b) {
      return records[a].handedOut > records[b].handedOut;
    });
    for (std::uint32_t index : inUse) {
      // A take-back may run user code; skip what it already took back or destroyed.
      if (records[index].handedOut == 0) continue;
      T& element = *records[index].element;
      if (elementsCanVanish && IsGone(element))
        Forget(element);
      else
        Recycle(element);
    }
    while (!queue.IsEmpty())
      queue.Dequeue();
    for (std::uint32_t i = 0; i < records.size(); ++i)
      if (records[i].element != nullptr) Destroy(*records[i].element);
    records.clear();
    freeRecords.clear();
    liveCount = 0;
    isOverMax = false;
  }

  // Takes a handed-out element back: reset, asleep, idle. Elements the pool did not make, and
  // elements already idle, are ignored: queueing one twice would hand it to two users.
  virtual void Recycle(T& element) {
    const std::int64_t index = IndexOf(element);
    if (index >= 0 && IsInUseAt(static_cast<std::uint32_t>(index)))
      RecycleAt(static_cast<std::uint32_t>(index));
  }

  // Runs the back-off while more than `max` elements are idle; the owner calls it every frame
  // with its time step in seconds. Costs a test while the pool is within its limit.
  virtual void Refresh(float deltaTime) {
    if (isOverMax) [[unlikely]]
      backoffEngine.Refresh(deltaTime);
  }

  // The oldest idle element, made first when none is idle; woken when the parameters say so.
  // Throws PoolOvercapacityException when none is idle and maxCapacity elements are alive (an
  // element in use that was destroyed behind the pool's back no longer counts). The reference
  // stays valid until the element is destroyed.
  virtual T& Next() {
    std::uint32_t index = 0;
    for (;;) {
      if (queue.IsEmpty()) [[unlikely]] {
        if (liveCount >= parameters.maxCapacity && elementsCanVanish) ForgetVanishedInUse();
        if (liveCount >= parameters.maxCapacity) throw PoolOvercapacityException();
        CreateNew();
      }
      index = queue.Dequeue();
      if (!elementsCanVanish || !IsGone(*records[index].element)) [[likely]]
        break;
      Forget(*records[index].element);
    }
    backoffEngine.Reset();
    isOverMax = queue.Count() > parameters.max;
    Record& record = records[index];
    if (parameters.willWakeUpNextElement) record.element->WakeElement();
    record.handedOut = ++handOuts;
    return *record.element;
  }

  // Elements that exist: for kinds whose elements can vanish, counted afresh (a walk over the
  // records), so that one destroyed behind the pool's back is not reported.
  std::size_t Total() const { return elementsCanVanish ? CountExisting(false) : liveCount; }
  std::size_t Available() const { return Total() - InUse(); }
  std::size_t InUse() const {
    return elementsCanVanish ? CountExisting(true) : liveCount - queue.Count();
  }
  bool HasBeenSetup() const { return hasBeenSetup; }
  bool IsOverMax() const { return isOverMax; }
  const PoolParameters& Parameters() const { return parameters; }

 protected:
  // Makes one element, initializes it, adds it to the live set and queues it as idle.
  virtual T& CreateNew() = 0;
  // Forgets a live element (it is no longer in the queue nor in use) and destroys it.
  virtual void Destroy(T& element) = 0;
  // The record index the kind filed a live element under (AddLive), or -1 for an element that
  // is not live.
  virtual std::int64_t IndexOf(const T& element) const = 0;
  // Whether an element was destroyed behind the pool's back (its scene went); such an element
  // is forgotten, never handed out.
  virtual bool IsGone(const T&) const { return false; }
  virtual void Forget(T& element) { Destroy(element); }

  // The index the next AddLive files its element under.
  std::uint32_t NextRecordIndex() const {
    return freeRecords.empty() ? static_cast<std::uint32_t>(records.size()) : freeRecords.back();
  }
  // Files a new live element, idle and not yet queued, under NextRecordIndex().
  std::uint32_t AddLive(T& element) {
    const std::uint32_t index = NextRecordIndex();
    if (freeRecords.empty())
      records.push_back(Record{&element, 0});
    else {
      freeRecords.pop_back();
      records[index] = Record{&element, 0};
    }
    ++liveCount;
    return index;
  }
  // Forgets the live element at `index`; it must no longer be queued.
  void RemoveLive(std::uint32_t index) {
    if (index >= records.size() || records[index].element == nullptr) return;
    records[index] = Record{};
    freeRecords.push_back(index);
    --liveCount;
  }
  // The live element at `index`, or nullptr.
  T* ElementAt(std::uint32_t index) const {
    return index < records.size() ? records[index].element : nullptr;
  }
  bool IsInUseAt(std::uint32_t index) const { return records[index].handedOut != 0; }
  // Queues a live element as idle.
  void QueueIdle(std::uint32_t index) { queue.Enqueue(index); }

  // The take-back of the live, in-use element at `index`, without the checks.
  void RecycleAt(std::uint32_t index) {
    Record& record = records[index];
    record.handedOut = 0;
    record.element->ResetElement();
    record.element->SleepElement();
    queue.Enqueue(index);
    isOverMax = queue.Count() > parameters.max;
  }

  template <class F>
  void ForEachLive(F&& f) const {
    for (const Record& record : records)
      if (record.element != nullptr) f(*record.element);
  }

  PoolParameters parameters;
  bool hasBeenSetup;
  // Set by kinds whose elements can be destroyed behind the pool's back, so that handing out
  // asks IsGone; plain pools skip the call.
  bool elementsCanVanish = false;

 private:
  // One per live element. Being in use is a hand-out number rather than a place in a list, so
  // that taking back costs no search; ClearElements orders by it.
  struct Record {
    T* element = nullptr;         // nullptr once the record is free
    std::uint64_t handedOut = 0;  // the hand-out's number while in use; 0 while idle
  };

  // Existing elements, or those of them in use.
  std::size_t CountExisting(bool inUseOnly) const {
    std::size_t n = 0;
    for (const Record& record : records)
      if (record.element != nullptr && (!inUseOnly || record.handedOut != 0) &&
          !IsGone(*record.element))
        ++n;
    return n;
  }

  // Forgets the elements in use that were destroyed behind the pool's back, freeing their
  // places under the capacity. Idle ones are forgotten as they come out of the queue.
  void ForgetVanishedInUse() {
    for (Record& record : records)
      if (record.element != nullptr && record.handedOut != 0 && IsGone(*record.element))
        Forget(*record.element);
  }

  bool DestroyOldestIdle() {
    if (!queue.IsEmpty()) Destroy(*records[queue.Dequeue()].element);
    isOverMax = queue.Count() > parameters.max;
    return isOverMax;
  }

  PoolQueue<std::uint32_t> queue;  // idle elements, by record
  std::vector<Record> records;     // every live element, by index
  std::vector<std::uint32_t> freeRecords;
  std::size_t liveCount = 0;
  std::uint64_t handOuts = 0;
  bool isOverMax = false;
  PoolBackoffEngine backoffEngine;
};

}  // namespace tarvo::Commons::Pool::Extendable
