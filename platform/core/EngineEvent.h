#pragma once

#include <concepts>
#include <utility>

#include "platform/core/EngineStore.h"
#include "platform/core/Event.h"

namespace platform {

// A static hub's event: the interface of Event, but the subscribers made while an engine runs
// belong to that engine. They are delivered only while it is the current engine and are dropped
// when it ends, so two engines in one process, or engines ended in any order, never see each
// other's subscribers. Subscriptions made while no engine runs are process-wide and are
// delivered first, whatever engine is current.
template <class... Args>
class EngineEvent {
 public:
  using Callback = typename Event<Args...>::Callback;

  EngineEvent() = default;
  EngineEvent(const EngineEvent&) = delete;
  EngineEvent& operator=(const EngineEvent&) = delete;

  void Subscribe(const void* owner, Callback callback) {
    Target().Subscribe(owner, std::move(callback));
  }
  template <class C>
  requires std::derived_from<C, Object>
  void Subscribe(C* owner, Callback callback) { Target().Subscribe(owner, std::move(callback)); }
  template <class C, class R, class... P>
  void Subscribe(C* owner, R (C::*method)(P...)) {
    Target().Subscribe(owner, method);
  }

  template <class C, class R, class... P>
  void Unsubscribe(C* owner, R (C::*method)(P...)) {
    if (Event<Args...>* e = Scoped()) e->Unsubscribe(owner, method);
    process_.Unsubscribe(owner, method);
  }
  void Unsubscribe(const void* owner) {
    if (Event<Args...>* e = Scoped()) e->Unsubscribe(owner);
    process_.Unsubscribe(owner);
  }
  void UnsubscribeAll(const void* owner) {
    if (Event<Args...>* e = Scoped()) e->UnsubscribeAll(owner);
    process_.UnsubscribeAll(owner);
  }

  // Both lists are held for the whole delivery, so a subscriber added by a callback is not
  // called in it, whichever list it joins.
  void Raise(Args... args) {
    Event<Args...>* scoped = Scoped();
    typename Event<Args...>::Delivery processDelivery(process_);
    if (scoped == nullptr) {
      process_.Deliver(processDelivery.count, args...);
      return;
    }
    typename Event<Args...>::Delivery scopedDelivery(*scoped);
    process_.Deliver(processDelivery.count, args...);
    scoped->Deliver(scopedDelivery.count, args...);
  }

  bool HasSubscribers() const { return SubscriberCount() > 0; }
  std::size_t SubscriberCount() const {
    const Event<Args...>* e = Scoped();
    return process_.SubscriberCount() + (e != nullptr ? e->SubscriberCount() : 0);
  }
  // Drops the current engine's subscribers and the process-wide ones.
  void Clear() {
    if (Event<Args...>* e = Scoped()) e->Clear();
    process_.Clear();
  }

 private:
  struct Lists final : detail::EngineStore::Entry {
    Event<Args...> event;
  };

  Event<Args...>* Scoped() const {
    detail::EngineStore* store = detail::CurrentEngineStore();
    if (store == nullptr) return nullptr;
    Lists* lists = store->Find<Lists>(this);
    return lists != nullptr ? &lists->event : nullptr;
  }
  Event<Args...>& Target() {
    detail::EngineStore* store = detail::CurrentEngineStore();
    return store != nullptr ? store->Get<Lists>(this).event : process_;
  }

  Event<Args...> process_;
};

}  // namespace platform
