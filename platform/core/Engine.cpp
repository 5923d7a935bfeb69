#include "platform/core/Engine.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "platform/core/Scene.h"

namespace platform {
namespace {
Engine* gCurrent = nullptr;
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), scenes_(std::make_unique<SceneManager>(*this)) {
  previous_ = gCurrent;
  gCurrent = this;
  Time::Bind(&time_);
  lastRealTime_ = clock_->Now();
}

Engine::~Engine() {
  // Loads first: a scene being read on a worker reads through a module (the resources).
  scenes_->Shutdown();
  // Then the objects, whose OnDisable and OnDestroy may still use modules.
  scenes_->UnloadAllImmediately();
  while (!objects_.empty())
    DestroyImmediate(*objects_.back());
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
    (*it)->Shutdown();
  while (!modules_.empty())
    modules_.pop_back();
  scenes_.reset();
  gCurrent = previous_;
  Time::Bind(previous_ != nullptr ? &previous_->time_ : nullptr);
}

Engine& Engine::Current() {
  if (gCurrent == nullptr) throw std::logic_error("no engine is running");
  return *gCurrent;
}

Engine* Engine::TryCurrent() {
  return gCurrent;
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count; ++i)
    RunFrame();
}

void Engine::RunFrame() {
  // 1. Clock and time.
  const double now = clock_->BeginFrame();
  const double realStep = std::max(0.0, now - lastRealTime_);
  lastRealTime_ = now;
  // Sums run in double so long headless runs keep exact frame times.
  const double capped = std::min(realStep, double{Time::kMaximumFrameStep});
  const double scaled = capped * time_.timeScale;
  ++time_.frameCount;
  time_.realtimeSinceStartup = now;
  time_.unscaledDeltaTime = static_cast<float>(capped);
  time_.deltaTime = static_cast<float>(scaled);
  time_.time += scaled;

  // 2. Scene deliveries.
  scenes_->DeliverPending(time_.frameCount, clock_->IsVirtual());

  // 3. Input.
  for (auto& m : modules_)
    m->PumpInput();

  // 4. Fixed steps.
  fixedAccumulator_ += scaled;
  const double fixedStep = time_.fixedDeltaTime;
  while (fixedStep > 0.0 && fixedAccumulator_ + 1e-9 >= fixedStep) {
    fixedAccumulator_ -= fixedStep;
    time_.fixedTime += fixedStep;
    // Left also when a FixedUpdate or the world step throws, so the next frame reads frame time.
    struct FixedStepScope {
      bool& inFixedStep;
      explicit FixedStepScope(bool& flag) : inFixedStep(flag) { inFixedStep = true; }
      ~FixedStepScope() { inFixedStep = false; }
    } scope(time_.inFixedStep);
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = behaviours_[i];
      if (c != nullptr && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    }
    for (auto& m : modules_)
      m->FixedStep(time_.fixedDeltaTime);
  }

  // 5. Start, then Update.
  RunStarts();
  {
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = behaviours_[i];
      if (c != nullptr && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
  }

  // 6. Deferred routines, LateUpdate, then tweens, animators and particles.
  RunRoutines();
  {
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = behaviours_[i];
      if (c != nullptr && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
  }
  for (auto& m : modules_)
    m->AfterLateUpdate(time_.deltaTime);

  // 7. Render.
  for (auto& m : modules_)
    m->Render();

  // 8. Deferred destruction.
  FlushDestroyQueue();
  CompactBehaviours();
  for (auto& m : modules_)
    m->EndFrame();
}

void Engine::RunStarts() {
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

void Engine::CallAfterFrames(Component& owner, int frames, std::function<void()> action) {
  routines_.push_back(Routine{Ref<Component>(owner), time_.frameCount + std::max(frames, 0), 0.0,
                              false, false, std::move(action)});
}

void Engine::CallAfterSeconds(Component& owner, double seconds, std::function<void()> action,
                              bool realTime) {
  const double now = realTime ? time_.realtimeSinceStartup : time_.time;
  routines_.push_back(
      Routine{Ref<Component>(owner), 0, now + seconds, true, realTime, std::move(action)});
}

void Engine::StopRoutines(Component& owner) {
  std::erase_if(routines_, [&](const Routine& r) { return r.owner.Get() == &owner; });
}

void Engine::RunRoutines() {
  if (routines_.empty()) return;
  // Take the due ones out first: an action may start or stop routines.
  std::erase_if(routines_, [&](Routine& r) {
    Component* owner = r.owner.Get();
    if (owner == nullptr || owner->IsDestroying() || !owner->gameObject().activeInHierarchy())
      return true;
    const bool due =
        r.bySeconds ? (r.realTime ? time_.realtimeSinceStartup : time_.time) + 1e-9 >= r.dueTime
                    : time_.frameCount >= r.dueFrame;
    if (due) routinesDue_.push_back(std::move(r));
    return due;
  });
  // When an action throws, the due routines after it run next frame instead of being lost, and
  // none runs twice.
  struct DueScope {
    Engine& engine;
    std::size_t next = 0;
    ~DueScope() {
      auto& due = engine.routinesDue_;
      if (next < due.size())
        engine.routines_.insert(engine.routines_.begin(),
                                std::make_move_iterator(due.begin() + static_cast<long>(next)),
                                std::make_move_iterator(due.end()));
      due.clear();
    }
  } scope{*this};
  while (scope.next < routinesDue_.size()) {
    Routine& r = routinesDue_[scope.next++];
    if (r.owner.Get() != nullptr && r.action) r.action();
  }
}

GameObject& Engine::CreateGameObject(std::string name, Scene* scene) {
  if (scene == nullptr) scene = scenes_->GetActiveScene();
  if (scene == nullptr) scene = &scenes_->CreateScene("Untitled");
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), *scene));
  GameObject& ref = *object;
  ref.engineIndex_ = objects_.size();
  objects_.push_back(std::move(object));
  scene->roots_.push_back(ref.transform_);
  Register(*ref.transform_);
  if (batchDepth_ > 0) {
    ref.batchListed_ = true;
    batchObjects_.emplace_back(ref);
  }
  return ref;
}

void Engine::Register(Component& component) {
  if (component.isTransform_) return;
  component.behaviourIndex_ = behaviours_.size();
  behaviours_.push_back(&component);
}

void Engine::OnAttached(GameObject& object, Component& component) {
  Register(component);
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

void Engine::Activate(Component& c) {
  if (c.IsDestroying() || !c.gameObject_->activeInHierarchy()) return;
  if (!c.awakened_) {
    c.awakened_ = true;
    c.Awake();
    if (c.IsDestroying() || !c.gameObject_->activeInHierarchy()) return;
  }
  if (c.enabled_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    c.OnEnable();
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.emplace_back(c);
    }
  }
}

void Engine::Deactivate(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void Engine::RefreshActivation(GameObject& root) {
  if (batchDepth_ > 0) return;
  // Pre-order over the subtree; each object compares what it shows now with what its
  // components were last told.
  std::vector<Transform*> stack{root.transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject& go = t->gameObject();
    const bool active = go.activeInHierarchy();
    // Index loop: a call may add components to this object.
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
      Component& c = *go.components_[i];
      if (c.isTransform_) continue;
      if (active)
        Activate(c);
      else
        Deactivate(c);
    }
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
      stack.push_back(*it);
  }
}

Engine::LifecycleBatch::LifecycleBatch(Engine& engine) : engine_(engine) {
  ++engine_.batchDepth_;
}

Engine::LifecycleBatch::~LifecycleBatch() noexcept(false) {
  if (--engine_.batchDepth_ == 0 && std::uncaught_exceptions() == 0) {
    engine_.FlushLifecycleBatch();
  } else if (engine_.batchDepth_ == 0) {
    for (auto& ref : engine_.batchObjects_)
      if (GameObject* go = ref.Get()) go->batchListed_ = false;
    engine_.batchObjects_.clear();
  }
}

void Engine::FlushLifecycleBatch() {
  std::vector<Ref<GameObject>> objects;
  objects.swap(batchObjects_);
  for (auto& ref : objects)
    if (GameObject* go = ref.Get()) go->batchListed_ = false;
  for (auto& ref : objects) {
    GameObject* go = ref.Get();
    if (go == nullptr || !go->activeInHierarchy()) continue;
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component& c = *go->components_[i];
      if (!c.isTransform_) Activate(c);
    }
  }
}

void Engine::Destroy(GameObject& object) {
  if (object.destroying_) return;
  std::vector<Transform*> stack{object.transform_};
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
  destroyQueue_.emplace_back(object);
}

void Engine::Destroy(Component& component) {
  if (component.isTransform_) {
    Destroy(component.gameObject());
    return;
  }
  if (component.destroying_) return;
  component.destroying_ = true;
  destroyQueue_.emplace_back(component);
}

class Engine::TeardownScope {
 public:
  explicit TeardownScope(Engine& engine) : engine_(engine) { ++engine_.teardownDepth_; }
  // Frees what the pass claimed also when a callback threw, so nothing is left half destroyed.
  ~TeardownScope() {
    if (--engine_.teardownDepth_ == 0) engine_.FinishTeardown();
  }
  TeardownScope(const TeardownScope&) = delete;
  TeardownScope& operator=(const TeardownScope&) = delete;

 private:
  Engine& engine_;
};

void Engine::FlushDestroyQueue() {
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

void Engine::DestroyImmediate(GameObject& object) {
  if (object.teardownClaimed_) return;
  TeardownScope pass(*this);
  ClaimSubtree(object);
}

void Engine::DestroySceneObjects(Scene& scene) {
  if (teardownDepth_ > 0)
    throw std::logic_error("scene '" + scene.name() +
                           "' cannot be unloaded from inside an OnDisable or OnDestroy");
  {
    TeardownScope pass(*this);
    // Index loop: callbacks may add roots to the scene; they go too.
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) {
      GameObject& go = scene.roots_[i]->gameObject();
      if (!go.teardownClaimed_) ClaimSubtree(go);
    }
  }
}

void Engine::ClaimSubtree(GameObject& root) {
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

void Engine::ClaimComponent(Component& component) {
  component.destroying_ = true;
  Deactivate(component);
  if (component.awakened_) {
    component.awakened_ = false;
    component.OnDestroy();
  }
  component.ReleaseHandle();
  teardown_.components.push_back(&component);
}

void Engine::FinishTeardown() {
  Teardown& t = teardown_;
  auto forget = [this](Component& c) {
    if (c.isTransform_ || c.behaviourIndex_ >= behaviours_.size() ||
        behaviours_[c.behaviourIndex_] != &c)
      return;
    behaviours_[c.behaviourIndex_] = nullptr;
    behavioursHaveGaps_ = true;
  };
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
  for (GameObject* go : t.objects) {
    go->transform_->parent_ = nullptr;
    // A child parented under a claimed object by one of the pass's callbacks outlives it, as a
    // root of its scene.
    for (Transform* child : go->transform_->children_) {
      if (child->gameObject().teardownClaimed_) continue;
      child->parent_ = nullptr;
      child->gameObject().scene_->roots_.push_back(child);
      child->MarkDirty();
    }
  }

  for (Component* c : t.components) {
    GameObject& go = *c->gameObject_;
    if (go.teardownClaimed_) continue;  // goes with its object
    forget(*c);
    std::erase_if(go.components_, [c](const auto& owned) { return owned.get() == c; });
  }

  // Children before their parents.
  for (auto it = t.objects.rbegin(); it != t.objects.rend(); ++it) {
    GameObject* go = *it;
    for (auto& c : go->components_)
      forget(*c);
    go->transform_->children_.clear();
    const std::size_t index = go->engineIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->engineIndex_ = index;
    }
    objects_.pop_back();
  }
  t.objects.clear();
  t.components.clear();
  t.siblingLists.clear();
}

void Engine::CompactBehaviours() {
  if (!behavioursHaveGaps_) return;
  std::size_t kept = 0;
  for (Component* c : behaviours_) {
    if (c == nullptr) continue;
    c->behaviourIndex_ = kept;
    behaviours_[kept++] = c;
  }
  behaviours_.resize(kept);
  behavioursHaveGaps_ = false;
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  Transform& root = object.transform_->root();
  scenes_->MoveGameObjectToScene(root.gameObject(), scenes_->persistentScene());
}

void Engine::VisitObjects(bool includeInactive,
                          const std::function<bool(GameObject&)>& visit) const {
  std::vector<Transform*> stack;
  auto walk = [&](const Scene& scene) {
    for (auto it = scene.roots_.rbegin(); it != scene.roots_.rend(); ++it)
      stack.push_back(*it);
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      GameObject& go = t->gameObject();
      if (go.destroying_) continue;
      if (!includeInactive && !go.activeSelf_) continue;  // a whole inactive branch
      if (visit(go)) return true;
      for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
        stack.push_back(*it);
    }
    return false;
  };
  for (std::size_t i = 0; i < scenes_->sceneCount(); ++i)
    if (walk(scenes_->GetSceneAt(i))) return;
  walk(scenes_->persistentScene());
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  GameObject* found = nullptr;
  VisitObjects(false, [&](GameObject& go) {
    if (go.tag() != tag) return false;
    found = &go;
    return true;
  });
  return found;
}

void Engine::SendApplicationPause(bool paused) {
  const std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (c != nullptr && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
  }
}

void Engine::SendApplicationFocus(bool focused) {
  const std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (c != nullptr && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
  }
}

}  // namespace platform
