#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::detail {

// State that belongs to one engine but is reached through a static interface (the event hubs'
// subscriber lists): one entry per key, made on first use and destroyed when the engine ends,
// after its objects and modules, in reverse order of making.
class EngineStore {
 public:
  struct Entry {
    virtual ~Entry() = default;
  };

  EngineStore() = default;
  ~EngineStore() { Clear(); }
  EngineStore(const EngineStore&) = delete;
  EngineStore& operator=(const EngineStore&) = delete;

  template <class T>
  T* Find(const void* key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T>
  T& Get(const void* key) {
    if (T* found = Find<T>(key)) return *found;
    auto entry = std::make_unique<T>();
    T& ref = *entry;
    entries_.emplace_back(key, std::move(entry));
    index_.emplace(key, &ref);
    return ref;
  }

  void Clear() {
    while (!entries_.empty()) {
      auto entry = std::move(entries_.back());
      entries_.pop_back();
      index_.erase(entry.first);
      entry.second.reset();
    }
  }

 private:
  std::vector<std::pair<const void*, std::unique_ptr<Entry>>> entries_;
  std::unordered_map<const void*, Entry*> index_;
};

// The store of the current engine; nullptr when no engine runs or the current one is ending.
EngineStore* CurrentEngineStore();

}  // namespace platform::detail

namespace platform {

// A value each engine has one of, behind a static interface that must stay (a registry of
// systems): the current engine's, made on first use and destroyed when that engine ends, after
// its objects and modules; while no engine runs, the process's own.
template <class T>
class EngineScoped {
 public:
  // The current engine's value, made when missing.
  T& Get() {
    detail::EngineStore* store = detail::CurrentEngineStore();
    return store != nullptr ? store->Get<Entry>(this).value : process_;
  }
  // The current engine's value, or nullptr when it has none yet.
  T* Find() {
    detail::EngineStore* store = detail::CurrentEngineStore();
    if (store == nullptr) return &process_;
    Entry* entry = store->Find<Entry>(this);
    return entry != nullptr ? &entry->value : nullptr;
  }

 private:
  struct Entry final : detail::EngineStore::Entry {
    T value;
  };
  T process_;
};

}  // namespace platform
