/*
 * Looks up the scene's pool, keeps its queues by key and reports wrong objects with readable type
 * names. Instance caches the component it finds and subscribes it to level destruction. The
 * header's templates take entries out through QueueFor, and AddToPool returns them through
 * Enqueue. When a level is destroyed the listed queues are erased, so the next request for such a
 * key starts from an empty queue.
 */
#include "commons/pool/Pool.h"

#include <cxxabi.h>

#include <cstdlib>

#include "commons/levels/LevelEvents.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Pool {
namespace {

// The demangled text is allocated with malloc, hence std::free as the deleter; a name that cannot
// be demangled is returned as it is.
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable != nullptr ? std::string(readable.get()) : std::string(name);
}

}  // namespace

Pool::~Pool() {
  Levels::LevelEvents::OnLevelDestroyed.Unsubscribe(this, &Pool::LevelDestroyed);
}

std::mutex& Pool::SyncLock() {
  static std::mutex lock;
  return lock;
}

// A pool already being destroyed counts as absent, even while the reference still resolves to it.
Pool* Pool::Live() {
  Pool* pool = instance.Get();
  return pool != nullptr && !pool->IsDestroying() ? pool : nullptr;
}

Pool* Pool::Instance() {
  if (Pool* pool = Live()) return pool;
  std::lock_guard lock(SyncLock());
  // Checked again under the lock, because another thread may have found the pool during the wait;
  // a second search would subscribe the same pool twice.
  if (Live() == nullptr) {
    platform::Engine* engine = platform::Engine::TryCurrent();
    Pool* found = engine != nullptr ? engine->FindObjectOfType<Pool>() : nullptr;
    if (found != nullptr) {
      Levels::LevelEvents::OnLevelDestroyed.Subscribe(found, &Pool::LevelDestroyed);
      instance = found;
    }
  }
  return Live();
}

// An existing queue is left untouched. The reference survives the adding of other keys, but not
// InvalidatePool for this one.
Pool::Queue& Pool::QueueFor(const std::string& key) {
  return pool.try_emplace(key).first->second;
}

void Pool::ThrowWrongType(const std::string& key, const std::type_info& wanted,
                          const Entry& entry) {
  std::string found;
  if (entry.plain != nullptr) {
    const IPoolable& object = *entry.plain;
    found = "a " + Demangle(typeid(object).name());
  } else if (platform::Component* component = entry.component.Get()) {
    found = "a " + Demangle(typeid(*component).name());
  } else {
    found = "an object that was destroyed";
  }
  throw InvalidCastError("pool '" + key + "': the queued object is " + found + ", not a " +
                         Demangle(wanted.name()));
}

void Pool::ThrowMissingComponent(const std::string& key, const std::type_info& wanted) {
  throw std::logic_error("pool '" + key + "': the template has no " + Demangle(wanted.name()) +
                         " component on its root object");
}

platform::GameObject& Pool::InstantiateTemplate(const std::string& key) {
  return platform::content::Resources::Get().Instantiate(key);
}

void Pool::AddToPool(platform::Component& object) {
  auto* poolable = dynamic_cast<IPoolable*>(&object);
  if (poolable == nullptr) return;
  Enqueue(*poolable, Entry{nullptr, platform::Ref<platform::Component>(object)});
}

// PrepareForPool comes before the push, so an object whose preparation throws is not queued.
void Pool::Enqueue(IPoolable& poolable, Entry entry) {
  Queue& queue = QueueFor(poolable.Key());
  poolable.PrepareForPool();
  queue.push(std::move(entry));
}

void Pool::Reserve(const std::string& key, std::size_t count) {
  QueueFor(key).reserve(count);
}

// Plain objects held only by the queue are freed with their entries, while components live on in
// the engine. An unknown key does nothing.
void Pool::InvalidatePool(const std::string& key) {
  pool.erase(key);
}

void Pool::LevelDestroyed(int /*level*/) {
  for (const std::string& key : poolsToBeDestroyedWithLevel)
    InvalidatePool(key);
}

// Uses find rather than QueueFor, so asking about a key does not create its queue.
std::size_t Pool::QueuedCount(const std::string& key) const {
  auto it = pool.find(key);
  return it != pool.end() ? it->second.size() : 0;
}

void Pool::Reflect(platform::content::TypeBuilder<Pool>& b) {
  b.NonPublic("poolsToBeDestroyedWithLevel", &Pool::poolsToBeDestroyedWithLevel);
}

}  // namespace tarvo::Commons::Pool
