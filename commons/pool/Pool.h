#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "commons/init/Errors.h"
#include "commons/pool/IPoolable.h"
#include "commons/pool/PoolQueue.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
}

namespace tarvo::Commons::Pool {

// Plain objects the pool can make: classes with a parameterless constructor that are not
// components (components come from templates, see GetMonoItem).
template <class T>
concept PlainPoolItem = std::is_class_v<T> && std::is_default_constructible_v<T> &&
    !std::is_base_of_v<platform::Component, T>;

template <class T>
concept MonoPoolItem = std::is_base_of_v<platform::Component, T> && std::is_base_of_v<IPoolable, T>;

// Keeps reusable objects in first-in-first-out queues, one per text key, and hands them out
// again instead of making new ones. Exactly one is expected among the loaded scenes. The pool
// never destroys what it holds; main thread only, except the lookup in Instance.
class Pool final : public platform::Component {
 public:
  Pool() = default;
  ~Pool() override;

  // The pool of the loaded scenes, or nullptr when there is none (the next call looks again).
  // Valid for the current frame; the pool goes with its scene.
  // A newly found pool starts following level destruction.
  static Pool* Instance();

  // A queued T, else a new one; PrepareForUse is called when T is poolable, Initialize never.
  // Throws InvalidCastError when the queued object is not a T (it has left the queue then).
  template <PlainPoolItem T>
  std::shared_ptr<T> GetItem(const std::string& key);

  // A queued T, else the T component of a new instance of the template at resource path `key`
  // (Initialize is called on it); PrepareForUse is called in both cases. Throws
  // InvalidCastError when the queued object is not a T (it has left the queue then), and the
  // content error of a missing template. The reference is valid until the object is
  // destroyed; keep a Ref across frames.
  template <MonoPoolItem T>
  T& GetMonoItem(const std::string& key);

  // Queues a poolable object under its Key after PrepareForPool; anything else is ignored. The
  // caller makes sure the object is not queued already.
  void AddToPool(platform::Component& object);
  template <class T>
  void AddToPool(const std::shared_ptr<T>& object);

  // Room in the queue of `key` for `count` objects, so that returning that many to it allocates
  // nothing. Makes the queue if it has none.
  void Reserve(const std::string& key, std::size_t count);

  // Forgets the queue of `key`; its objects stay where they are, inactive.
  void InvalidatePool(const std::string& key);

  // Level-destroyed handler: drops the queues listed in poolsToBeDestroyedWithLevel.
  void LevelDestroyed(int level);

  // Objects waiting under `key`; 0 when it has no queue.
  std::size_t QueuedCount(const std::string& key) const;
  bool HasQueue(const std::string& key) const { return pool.contains(key); }
  // Keys that have a queue, empty or not.
  std::size_t QueueCount() const { return pool.size(); }

  static void Reflect(platform::content::TypeBuilder<Pool>& b);

 private:
  // A plain object is owned by its entry; a component stays owned by the engine.
  struct Entry {
    std::shared_ptr<IPoolable> plain;
    platform::Ref<platform::Component> component;
  };
  using Queue = PoolQueue<Entry>;

  static Pool* Live();
  static std::mutex& SyncLock();

  Queue& QueueFor(const std::string& key);
  // The entry at the head of a non-empty queue whose object is not the type asked for.
  [[noreturn]] static void ThrowWrongType(const std::string& key, const std::type_info& wanted,
                                          const Entry& entry);
  [[noreturn]] static void ThrowMissingComponent(const std::string& key,
                                                 const std::type_info& wanted);
  static platform::GameObject& InstantiateTemplate(const std::string& key);
  void Enqueue(IPoolable& poolable, Entry entry);

  static inline platform::Ref<Pool> instance;

  std::vector<std::string> poolsToBeDestroyedWithLevel;
  std::unordered_map<std::string, Queue> pool;
};

template <PlainPoolItem T>
std::shared_ptr<T> Pool::GetItem(const std::string& key) {
  Queue& queue = QueueFor(key);
  std::shared_ptr<T> item;
  if (queue.empty()) {
    item = std::make_shared<T>();
  } else {
    Entry entry = queue.pop();
    if (entry.plain != nullptr) item = std::dynamic_pointer_cast<T>(entry.plain);
    if (item == nullptr) ThrowWrongType(key, typeid(T), entry);
  }
  if constexpr (std::is_base_of_v<IPoolable, T>) {
    static_cast<IPoolable&>(*item).PrepareForUse();
  } else if constexpr (std::is_polymorphic_v<T>) {
    if (auto* poolable = dynamic_cast<IPoolable*>(item.get())) poolable->PrepareForUse();
  }
  return item;
}

template <MonoPoolItem T>
T& Pool::GetMonoItem(const std::string& key) {
  Queue& queue = QueueFor(key);
  T* item = nullptr;
  if (queue.empty()) {
    item = InstantiateTemplate(key).GetComponent<T>();
    if (item == nullptr) ThrowMissingComponent(key, typeid(T));
    static_cast<IPoolable&>(*item).Initialize();
  } else {
    Entry entry = queue.pop();
    item = dynamic_cast<T*>(entry.component.Get());
    if (item == nullptr) ThrowWrongType(key, typeid(T), entry);
  }
  static_cast<IPoolable&>(*item).PrepareForUse();
  return *item;
}

template <class T>
void Pool::AddToPool(const std::shared_ptr<T>& object) {
  static_assert(!std::is_base_of_v<platform::Component, T>,
                "components are owned by the engine; pass them by reference");
  std::shared_ptr<IPoolable> poolable;
  if constexpr (std::is_base_of_v<IPoolable, T>)
    poolable = object;
  else if constexpr (std::is_polymorphic_v<T>)
    poolable = std::dynamic_pointer_cast<IPoolable>(object);
  if (poolable == nullptr) return;
  IPoolable& target = *poolable;
  Enqueue(target, Entry{std::move(poolable), {}});
}

}  // namespace tarvo::Commons::Pool
