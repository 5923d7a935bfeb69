#include "platform/core/LifecycleScheduler.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> destroyRequests{0};
}  // namespace

std::uint64_t LifecycleScheduler::DestroyRequestCount() {
  return destroyRequests.load(std::memory_order_relaxed);
}

LifecycleScheduler::LifecycleScheduler(ObjectRegistry& registry) : registry_(registry) {
  // Room for a busy frame from the start, so the first explosions of a level do not grow them.
  constexpr std::size_t kRoom = 64;
  // An obstacle that shatters switches on a few hundred components at once, all waiting to start.
  constexpr std::size_t kStartRoom = 1024;
  startQueue_.reserve(kStartRoom);
  startBatch_.reserve(kStartRoom);
  destroyQueue_.reserve(kRoom);
  teardown_.objects.reserve(kRoom);
  teardown_.components.reserve(kRoom);
  teardown_.siblingLists.reserve(kRoom);
  teardown_.stack.reserve(kRoom);
  activationStack_.reserve(kRoom);
}

void LifecycleScheduler::ObjectCreated(GameObject& object) {
  if (batchDepth_ > 0) {
    object.batchListed_ = true;
    batchObjects_.emplace_back(object);
  }
}

void LifecycleScheduler::ComponentAttached(GameObject& object, Component& component) {
  registry_.AddBehaviour(component);
  if (batchDepth_ > 0) {
    // Objects made before the batch still get their calls when it ends.
    if (!object.batchListed_) {
      object.batchListed_ = true;
      batchObjects_.emplace_back(object);
    }
    return;
  }
  if (object.activeInHierarchy()) Activate(component);
}

void LifecycleScheduler::Activate(Component& c) {
  if (c.IsDestroying() || !c.gameObject_->activeInHierarchy()) return;
  // Awake or OnEnable may destroy the object at once: the handle tells.
  const Ref<Component> alive(c);
  if (!c.awakened_) {
    c.awakened_ = true;
    c.Awake();
    if (alive.Get() == nullptr || c.IsDestroying() || !c.gameObject_->activeInHierarchy()) return;
  }
  if (c.enabled_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    c.OnEnable();
    if (alive.Get() == nullptr) return;
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.emplace_back(c);
    }
  }
}

void LifecycleScheduler::Deactivate(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void LifecycleScheduler::RefreshActivation(GameObject& root) {
  if (batchDepth_ > 0) return;
  // Pre-order over the subtree; each object compares what it shows now with what its
  // components were last told. A call may refresh another subtree: it works above `base`.
  auto& stack = activationStack_;
  const std::size_t base = stack.size();
  struct Restore {
    std::vector<Ref<Transform>>& stack;
    std::size_t base;
    ~Restore() { stack.resize(base); }
  } restore{stack, base};
  stack.emplace_back(*root.transform_);
  while (stack.size() > base) {
    const Ref<Transform> ref = stack.back();
    stack.pop_back();
    Transform* t = ref.Get();
    if (t == nullptr) continue;
    GameObject& go = t->gameObject();
    const bool active = go.activeInHierarchy();
    // Index loop: a call may add components to this object, or destroy it (and its children).
    for (std::size_t i = 0; ref.Get() != nullptr && i < go.components_.size(); ++i) {
      Component& c = *go.components_[i];
      if (c.isTransform_) continue;
      if (active)
        Activate(c);
      else
        Deactivate(c);
    }
    if (ref.Get() == nullptr) continue;
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
      stack.emplace_back(**it);
  }
}

void LifecycleScheduler::EndBatch(bool abandon) {
  if (--batchDepth_ > 0) return;
  if (!abandon) {
    FlushBatch();
    return;
  }
  for (auto& ref : batchObjects_)
    if (GameObject* go = ref.Get()) go->batchListed_ = false;
  batchObjects_.clear();
}

void LifecycleScheduler::FlushBatch() {
  // A batch ended by these calls delivers its own objects into a list of its own.
  std::vector<Ref<GameObject>> nested;
  auto& objects = flushing_.empty() ? flushing_ : nested;
  objects.swap(batchObjects_);
  struct Clear {
    std::vector<Ref<GameObject>>& list;
    ~Clear() { list.clear(); }
  } clear{objects};
  for (auto& ref : objects)
    if (GameObject* go = ref.Get()) go->batchListed_ = false;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    GameObject* go = objects[k].Get();
    if (go == nullptr || !go->activeInHierarchy()) continue;
    // A call may destroy the object at once.
    for (std::size_t i = 0; objects[k].Get() != nullptr && i < go->components_.size(); ++i) {
      Component& c = *go->components_[i];
      if (!c.isTransform_) Activate(c);
    }
  }
}

void LifecycleScheduler::RunStarts() {
  // Starts may enable more components; those start in this pass too.
  while (!startQueue_.empty()) {
    startBatch_.swap(startQueue_);
    for (auto& ref : startBatch_) {
      Component* c = ref.Get();
      if (c == nullptr) continue;
      c->startQueued_ = false;
      if (c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
    startBatch_.clear();
  }
}

void LifecycleScheduler::Destroy(GameObject& object) {
  if (object.destroying_) return;
  auto& stack = registry_.walkScratch();
  stack.assign(1, object.transform_);
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject& go = t->gameObject();
    go.destroying_ = true;
    for (auto& c : go.components_)
      c->destroying_ = true;
    for (Transform* child : t->children_)
      stack.push_back(child);
  }
  destroyRequests.fetch_add(1, std::memory_order_relaxed);
  destroyQueue_.emplace_back(object);
}

void LifecycleScheduler::Destroy(Component& component) {
  if (component.isTransform_) {
    Destroy(component.gameObject());
    return;
  }
  if (component.destroying_) return;
  component.destroying_ = true;
  destroyRequests.fetch_add(1, std::memory_order_relaxed);
  destroyQueue_.emplace_back(component);
}

class LifecycleScheduler::TeardownScope {
 public:
  explicit TeardownScope(LifecycleScheduler& s) : s_(s) { ++s_.teardownDepth_; }
  // Frees what the pass claimed also when a callback threw, so nothing is left half destroyed.
  ~TeardownScope() {
    if (--s_.teardownDepth_ == 0) s_.FinishTeardown();
  }
  TeardownScope(const TeardownScope&) = delete;
  TeardownScope& operator=(const TeardownScope&) = delete;

 private:
  LifecycleScheduler& s_;
};

void LifecycleScheduler::FlushDestroyQueue() {
  if (destroyQueue_.empty()) return;
  TeardownScope pass(*this);
  // Destroy calls made by OnDestroy land in the queue too and are handled in this pass. If a
  // callback throws, what was not reached stays queued for the next frame.
  struct Processed {
    std::vector<Ref<Object>>& queue;
    std::size_t count = 0;
    ~Processed() { queue.erase(queue.begin(), queue.begin() + static_cast<long>(count)); }
  } processed{destroyQueue_};
  while (processed.count < destroyQueue_.size()) {
    Object* o = destroyQueue_[processed.count++].Get();
    if (o == nullptr) continue;
    if (auto* go = dynamic_cast<GameObject*>(o))
      ClaimSubtree(*go);
    else if (auto* c = dynamic_cast<Component*>(o))
      ClaimComponent(*c);
  }
}

void LifecycleScheduler::DestroyImmediate(GameObject& object) {
  if (object.teardownClaimed_) return;
  TeardownScope pass(*this);
  ClaimSubtree(object);
}

void LifecycleScheduler::DestroySceneObjects(Scene& scene) {
  if (teardownDepth_ > 0)
    throw std::logic_error("scene '" + scene.name() +
                           "' cannot be unloaded from inside an OnDisable or OnDestroy");
  TeardownScope pass(*this);
  // Index loop: callbacks may add roots to the scene; they go too.
  for (std::size_t i = 0; i < scene.roots_.size(); ++i) {
    GameObject& go = scene.roots_[i]->gameObject();
    if (!go.teardownClaimed_) ClaimSubtree(go);
  }
}

void LifecycleScheduler::ClaimSubtree(GameObject& root) {
  // Pre-order, skipping what another claim of this pass already holds.
  const std::size_t first = teardown_.objects.size();
  // No callback runs while the subtree is collected, so a nested claim never meets this stack.
  auto& stack = teardown_.stack;
  stack.assign(1, root.transform_);
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject& go = t->gameObject();
    if (go.teardownClaimed_) continue;
    go.teardownClaimed_ = true;
    go.destroying_ = true;
    for (auto& c : go.components_)
      c->destroying_ = true;
    teardown_.objects.push_back(&go);
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
      stack.push_back(*it);
  }
  const std::size_t last = teardown_.objects.size();
  // Calls go parents first: every OnDisable, then every OnDestroy. Nothing claimed is freed
  // before the pass ends, so the objects stay valid through the callbacks; index loops because
  // callbacks may add components and claims.
  for (std::size_t i = first; i < last; ++i) {
    GameObject& go = *teardown_.objects[i];
    for (std::size_t k = 0; k < go.components_.size(); ++k)
      Deactivate(*go.components_[k]);
  }
  for (std::size_t i = first; i < last; ++i) {
    GameObject& go = *teardown_.objects[i];
    for (std::size_t k = 0; k < go.components_.size(); ++k) {
      Component& c = *go.components_[k];
      if (c.awakened_) {
        c.awakened_ = false;
        c.OnDestroy();
      }
    }
  }
  for (std::size_t i = first; i < last; ++i) {
    GameObject& go = *teardown_.objects[i];
    for (auto& c : go.components_)
      c->ReleaseHandle();
    go.ReleaseHandle();
  }
}

void LifecycleScheduler::ClaimComponent(Component& component) {
  component.destroying_ = true;
  Deactivate(component);
  if (component.awakened_) {
    component.awakened_ = false;
    component.OnDestroy();
  }
  component.ReleaseHandle();
  teardown_.components.push_back(&component);
}

void LifecycleScheduler::FinishTeardown() {
  Teardown& t = teardown_;
  // Every claimed object whose parent stays leaves its sibling list; each list is compacted once.
  for (GameObject* go : t.objects) {
    Transform* parent = go->transform_->parent_;
    if (parent == nullptr)
      t.siblingLists.push_back(&go->scene_->roots_);
    else if (!parent->gameObject().teardownClaimed_)
      t.siblingLists.push_back(&parent->children_);
  }
  std::sort(t.siblingLists.begin(), t.siblingLists.end(), std::less<>());
  t.siblingLists.erase(std::unique(t.siblingLists.begin(), t.siblingLists.end()),
                       t.siblingLists.end());
  for (auto* list : t.siblingLists)
    std::erase_if(*list, [](Transform* x) { return x->gameObject().teardownClaimed_; });
  Transform::CountHierarchyChange();
  for (GameObject* go : t.objects) {
    go->transform_->parent_ = nullptr;
    go->ForgetChainActive();
    // A child parented under a claimed object by one of the pass's callbacks outlives it, as a
    // root of its scene.
    for (Transform* child : go->transform_->children_) {
      if (child->gameObject().teardownClaimed_) continue;
      child->parent_ = nullptr;
      child->gameObject().ForgetChainActive();
      child->gameObject().scene_->roots_.push_back(child);
      child->MarkDirty();
    }
  }

  for (Component* c : t.components) {
    GameObject& go = *c->gameObject_;
    if (go.teardownClaimed_) continue;  // goes with its object
    registry_.ForgetBehaviour(*c);
    std::erase_if(go.components_, [c](const auto& owned) { return owned.get() == c; });
  }

  // Children before their parents.
  for (auto it = t.objects.rbegin(); it != t.objects.rend(); ++it) {
    GameObject* go = *it;
    for (auto& c : go->components_)
      registry_.ForgetBehaviour(*c);
    go->transform_->children_.clear();
    registry_.Free(*go);
  }
  t.objects.clear();
  t.components.clear();
  t.siblingLists.clear();
}

}  // namespace platform
