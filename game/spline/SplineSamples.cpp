/*
 * Keeps a short list of recently used spline samples, searched linearly by exact input. Find and
 * Keep both leave the entry they touch at the back, so the front is the next to be dropped. One
 * mutex guards the list in every call.
 */
#include "game/spline/SplineSamples.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tarvo::Vantor::Gameplay {

namespace {

struct Entry {
  std::vector<glm::vec3> points;
  bool loop = false;
  glm::mat3 orientation{1.0f};
  std::shared_ptr<const SplineSamples> samples;
};

struct Store {
  std::mutex mutex;
  std::vector<Entry> entries;  // most recently used last
};

// Built on first use; C++ makes that initialization thread-safe.
Store& TheStore() {
  static Store store;
  return store;
}

bool Matches(const Entry& e, const std::vector<glm::vec3>& points, bool loop,
             const glm::mat3& orientation) {
  return e.loop == loop && e.orientation == orientation && e.points == points;
}

}  // namespace

std::shared_ptr<const SplineSamples> SplineSampleCache::Find(const std::vector<glm::vec3>& points,
                                                             bool loop,
                                                             const glm::mat3& orientation) {
  Store& store = TheStore();
  const std::lock_guard lock(store.mutex);
  auto& entries = store.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!Matches(entries[i], points, loop, orientation)) continue;
    // Moves the hit to the back and keeps the others in order: with A B C D, a hit on B gives A C
    // D B.
    std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(i),
                entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end());
    return entries.back().samples;
  }
  return nullptr;
}

void SplineSampleCache::Keep(const std::vector<glm::vec3>& points, bool loop,
                             const glm::mat3& orientation,
                             std::shared_ptr<const SplineSamples> samples) {
  Store& store = TheStore();
  const std::lock_guard lock(store.mutex);
  auto& entries = store.entries;
  // Removing the match first means renewing one of four entries leaves three, so the next line
  // evicts nothing.
  std::erase_if(entries, [&](const Entry& e) { return Matches(e, points, loop, orientation); });
  if (entries.size() >= kCapacity) entries.erase(entries.begin());
  entries.push_back(Entry{points, loop, orientation, std::move(samples)});
}

// Samples already handed out stay alive through their callers' shared pointers.
void SplineSampleCache::Clear() {
  Store& store = TheStore();
  const std::lock_guard lock(store.mutex);
  store.entries.clear();
}

}  // namespace tarvo::Vantor::Gameplay
