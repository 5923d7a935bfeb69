#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// A subscriber list. Subscribers are identified by an owner pointer and, for member functions,
// the member; Unsubscribe removes by that identity. Raising calls subscribers in subscription
// order; one added during a delivery is not called in it, one removed during a delivery is not
// called after its removal. Raising allocates nothing.
//
// An owner that is an engine object (a component, a game object) is followed by its handle: once
// it is destroyed its subscriptions are never called again and are dropped, whether or not it
// unsubscribed. Other owners must unsubscribe before they go.
template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  // A free callback; `owner` is its identity for Unsubscribe (may be any stable address).
  void Subscribe(const void* owner, Callback callback) {
    Add(Entry{owner, {}, {}, std::move(callback), true});
  }

  // A free callback of an engine object, dropped when the object is destroyed.
  template <class C>
  requires std::derived_from<C, Object>
  void Subscribe(C* owner, Callback callback) {
    Add(Entry{owner, {}, HandleFor(owner), std::move(callback), true});
  }

  template <class C, class R, class... P>
  void Subscribe(C* owner, R (C::*method)(P...)) {
    Add(Entry{owner, MethodKey(method), HandleFor(owner),
              [owner, method](Args... args) { (owner->*method)(args...); }, true});
  }

  template <class C, class R, class... P>
  void Unsubscribe(C* owner, R (C::*method)(P...)) {
    Remove(owner, MethodKey(method), true);
  }

  // Removes the first subscription of `owner` made with a free callback.
  void Unsubscribe(const void* owner) { Remove(owner, {}, false); }

  // Removes every subscription of `owner`, whatever its callback.
  void UnsubscribeAll(const void* owner) {
    for (auto* list : {&entries_, &pending_})
      for (auto& e : *list)
        if (e.live && e.owner == owner) e.live = false;
    Compact();
  }

  void Raise(Args... args) {
    Delivery delivery(*this);
    Deliver(delivery.count, args...);
  }

  bool HasSubscribers() const {
    for (const auto* list : {&entries_, &pending_})
      for (const auto& e : *list)
        if (e.Current()) return true;
    return false;
  }
  std::size_t SubscriberCount() const {
    std::size_t n = 0;
    for (const auto* list : {&entries_, &pending_})
      for (const auto& e : *list)
        n += e.Current() ? 1 : 0;
    return n;
  }
  void Clear() {
    for (auto* list : {&entries_, &pending_})
      for (auto& e : *list)
        e.live = false;
    Compact();
  }

 private:
  template <class... A>
  friend class EngineEvent;

  // While one lives, subscribers added go to pending_ and removed ones stay in place; it
  // compacts the list when it ends, also when a subscriber threw. `count` is the number of
  // subscribers the delivery may call.
  struct Delivery {
    Event& event;
    std::size_t count;
    explicit Delivery(Event& e) : event(e), count(e.entries_.size()) { ++event.depth_; }
    ~Delivery() {
      --event.depth_;
      event.Compact();
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
  };

  void Deliver(std::size_t count, Args... args) {
    for (std::size_t i = 0; i < count; ++i) {
      Entry& e = entries_[i];
      if (!e.Current()) {
        e.live = false;
        continue;
      }
      e.callback(args...);
    }
  }

  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    const void* owner;
    Key method;
    detail::ObjectHandle handle;  // set for engine-object owners
    Callback callback;
    bool live;
    bool isMethod() const { return method != Key{}; }
    // Not unsubscribed, and its engine-object owner (if any) not destroyed.
    bool Current() const { return live && (!handle.IsSet() || handle.Alive()); }
  };

  template <class M>
  static Key MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }

  template <class C>
  static detail::ObjectHandle HandleFor(const C* owner) {
    if constexpr (std::is_base_of_v<Object, C>)
      return owner != nullptr ? detail::HandleOf(*owner) : detail::ObjectHandle{};
    else
      return {};
  }

  // While a delivery runs, new subscribers wait in pending_ so entries_ never reallocates
  // under a running callback.
  void Add(Entry entry) {
    if (depth_ > 0)
      pending_.push_back(std::move(entry));
    else
      entries_.push_back(std::move(entry));
  }

  void Remove(const void* owner, const Key& method, bool isMethod) {
    for (auto* list : {&entries_, &pending_}) {
      for (auto& e : *list) {
        if (e.Current() && e.owner == owner && e.isMethod() == isMethod && e.method == method) {
          e.live = false;
          Compact();
          return;
        }
      }
    }
  }

  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.Current(); });
    for (auto& e : pending_)
      if (e.Current()) entries_.push_back(std::move(e));
    pending_.clear();
  }

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  int depth_ = 0;
};

}  // namespace platform
