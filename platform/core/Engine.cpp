#include "platform/core/Engine.h"

#include <algorithm>
#include <exception>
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
  scenes_->UnloadAllImmediately();
  while (!objects_.empty())
    DestroyImmediate(*objects_.back());
  modules_.clear();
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
    time_.inFixedStep = true;
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = behaviours_[i];
      if (c != nullptr && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    }
    for (auto& m : modules_)
      m->FixedStep(time_.fixedDeltaTime);
    time_.inFixedStep = false;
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
  for (auto& r : routinesDue_)
    if (r.owner.Get() != nullptr && r.action) r.action();
  routinesDue_.clear();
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
  if (batchDepth_ > 0) batchObjects_.emplace_back(ref);
  return ref;
}

void Engine::Register(Component& component) {
  if (!component.isTransform_) behaviours_.push_back(&component);
}

void Engine::OnAttached(GameObject& object, Component& component) {
  Register(component);
  if (batchDepth_ > 0) {
    // Objects made before the batch still get their calls when it ends.
    if (std::none_of(batchObjects_.begin(), batchObjects_.end(),
                     [&](const Ref<GameObject>& r) { return r.Get() == &object; }))
      batchObjects_.emplace_back(object);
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
  if (--engine_.batchDepth_ == 0 && std::uncaught_exceptions() == 0)
    engine_.FlushLifecycleBatch();
  else if (engine_.batchDepth_ == 0)
    engine_.batchObjects_.clear();
}

void Engine::FlushLifecycleBatch() {
  std::vector<Ref<GameObject>> objects;
  objects.swap(batchObjects_);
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

void Engine::FlushDestroyQueue() {
  // Destroy calls made by OnDestroy land in the queue too and are handled in this pass.
  for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
    Object* o = destroyQueue_[i].Get();
    if (o == nullptr) continue;
    if (auto* go = dynamic_cast<GameObject*>(o))
      DestroySubtreeNow(*go);
    else if (auto* c = dynamic_cast<Component*>(o))
      DestroyComponentNow(*c);
  }
  destroyQueue_.clear();
}

void Engine::DestroyImmediate(GameObject& object) {
  DestroySubtreeNow(object);
}

void Engine::DestroySubtreeNow(GameObject& object) {
  // Collect the subtree pre-order; calls go parents first, deletion goes children first.
  std::vector<GameObject*> order;
  std::vector<Transform*> stack{object.transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    order.push_back(&t->gameObject());
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
      stack.push_back(*it);
  }
  std::vector<Ref<GameObject>> refs(order.begin(), order.end());
  for (auto& r : refs) {
    GameObject* go = r.Get();
    if (go == nullptr) continue;
    go->destroying_ = true;
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component& c = *go->components_[i];
      c.destroying_ = true;
      Deactivate(c);
    }
  }
  for (auto& r : refs) {
    GameObject* go = r.Get();
    if (go == nullptr) continue;
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component& c = *go->components_[i];
      if (c.awakened_) {
        c.awakened_ = false;
        c.OnDestroy();
      }
    }
  }
  if (object.transform_ != nullptr) object.transform_->Detach();
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
    GameObject* go = it->Get();
    if (go == nullptr) continue;
    for (auto& c : go->components_) {
      auto pos = std::find(behaviours_.begin(), behaviours_.end(), c.get());
      if (pos != behaviours_.end()) {
        *pos = nullptr;
        behavioursHaveGaps_ = true;
      }
    }
    go->transform_->children_.clear();
    const std::size_t index = go->engineIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->engineIndex_ = index;
    }
    objects_.pop_back();
  }
}

void Engine::DestroyComponentNow(Component& component) {
  Deactivate(component);
  if (component.awakened_) {
    component.awakened_ = false;
    component.OnDestroy();
  }
  auto pos = std::find(behaviours_.begin(), behaviours_.end(), &component);
  if (pos != behaviours_.end()) {
    *pos = nullptr;
    behavioursHaveGaps_ = true;
  }
  auto& list = component.gameObject_->components_;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& c) { return c.get() == &component; }),
             list.end());
}

void Engine::CompactBehaviours() {
  if (!behavioursHaveGaps_) return;
  std::erase(behaviours_, nullptr);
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
