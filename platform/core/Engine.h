#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Assert.h"
#include "platform/core/EngineStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/LifecycleScheduler.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Ref.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace platform {

// A service that takes part in the frame loop (physics, tweens, input, rendering). Modules are
// owned by the engine and called in the order they were added.
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  // Once, when the engine ends: after every scene load has finished or been cancelled and every
  // object is destroyed, before any module is. Modules shut down in reverse order of adding, so
  // a module can still use those added before it.
  virtual void Shutdown() {}
  virtual void PumpInput() {}
  // After every component's FixedUpdate, once per fixed step: step the world, send contacts.
  virtual void FixedStep(float /*dt*/) {}
  // After LateUpdate: tweens, animators, particles.
  virtual void AfterLateUpdate(float /*dt*/) {}
  virtual void Render() {}
  // After the frame's destroyed objects are gone.
  virtual void EndFrame() {}
};

namespace detail {
std::size_t NextModuleTypeSlot();
// A small number per module type, the same for every engine of the process.
template <class M>
std::size_t ModuleTypeSlot() {
  static const std::size_t slot = NextModuleTypeSlot();
  return slot;
}
}  // namespace detail

// Runs the frame loop over three parts: the object registry (storage, behaviour lists, lookups),
// the lifecycle scheduler (activation, starts, batches, destruction) and the routine scheduler.
// The engine made last that has not ended is the current one, and the one whose frame is running
// is current for that frame; static services (Time, find by type, the event hubs) read it.
class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current engine; throws std::logic_error when none exists.
  static Engine& Current();
  static Engine* TryCurrent();

  // One frame of the loop: clock, scene deliveries, input, fixed steps, Start and Update,
  // LateUpdate and modules, render, deferred destruction. The engine is current meanwhile.
  void RunFrame();
  void RunFrames(int count);
  // Whether frames run their render step (on by default). A run that wants one picture of a
  // late moment simulates up to it without drawing.
  void SetRendering(bool on) { rendering_ = on; }
  bool rendering() const { return rendering_; }

  Time::State& time() { return time_; }
  Clock& clock() { return *clock_; }
  SceneManager& sceneManager() { return *scenes_; }

  template <class M, class... A>
  M& AddModule(A&&... args) {
    auto module = std::make_unique<M>(std::forward<A>(args)...);
    M& ref = *module;
    const std::size_t slot = detail::ModuleTypeSlot<M>();
    if (slot >= modulesByType_.size()) modulesByType_.resize(slot + 1, nullptr);
    // Lookups answer with the first module added that is an M.
    if (modulesByType_[slot] == nullptr && FindModule<M>() == nullptr) modulesByType_[slot] = &ref;
    modules_.push_back(std::move(module));
    return ref;
  }
  // The first module added that is an M, or nullptr. A module is found by its own type at once;
  // a lookup by a base type searches.
  template <class M>
  M* GetModule() const {
    const std::size_t slot = detail::ModuleTypeSlot<M>();
    if (slot < modulesByType_.size() && modulesByType_[slot] != nullptr)
      return static_cast<M*>(modulesByType_[slot]);
    return FindModule<M>();
  }
  // A module the caller cannot do without; its absence is a programmer error.
  template <class M>
  M& Module() const {
    M* module = GetModule<M>();
    VANTOR_ASSERT(module != nullptr, "the engine has no module of this type");
    return *module;
  }

  // A new root object in `scene` (the active scene when null).
  GameObject& CreateGameObject(std::string name, Scene* scene = nullptr);
  // Marks the object (with its descendants) or component for destruction at the end of the
  // frame; it gets no more calls from now on.
  void Destroy(GameObject& object) { lifecycle_.Destroy(object); }
  void Destroy(Component& component) { lifecycle_.Destroy(component); }
  // Destroys at once (scene unloads, shutdown). Called from an OnDisable or OnDestroy of a
  // destruction that is running, it joins that destruction and the object is freed with it.
  void DestroyImmediate(GameObject& object) { lifecycle_.DestroyImmediate(object); }
  // Moves a root object into the scene that survives scene loads.
  void DontDestroyOnLoad(GameObject& object);

  // The first component of type T among the loaded scenes (in load order, roots in order,
  // depth first), then the persistent scene; only on active objects unless asked.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    registry_.VisitObjects(*scenes_, includeInactive, [&](GameObject& go) {
      found = go.GetComponent<T>();
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    registry_.VisitObjects(*scenes_, includeInactive, [&](GameObject& go) {
      go.GetComponents<T>(out);
      return false;
    });
  }
  // FindObjectsOfType for several types in one walk of the scenes.
  template <class... T>
  void FindObjectsOfTypes(std::vector<T*>&... out) const {
    // One reference captured, so the visitor fits in std::function without allocating.
    const auto lists = std::tie(out...);
    registry_.VisitObjects(*scenes_, false, [&lists](GameObject& go) {
      std::apply([&go](auto&... list) { (go.GetComponents(list), ...); }, lists);
      return false;
    });
  }
  GameObject* FindWithTag(const std::string& tag) const;
  std::size_t objectCount() const { return registry_.objectCount(); }
  // Behaviours visited by a frame phase: those whose type implements it.
  std::size_t phaseCount(ObjectRegistry::Phase phase) const { return registry_.phaseCount(phase); }

  // Deferred routines: run `action` after a number of frames, or after seconds of scaled (or
  // real) time, in step 6 of the frame. A routine belongs to its owner and is dropped when the
  // owner is destroyed or its object deactivated, like a coroutine of that component.
  void CallAfterFrames(Component& owner, int frames, std::function<void()> action) {
    routines_.AfterFrames(&owner, frames, std::move(action));
  }
  void CallAfterSeconds(Component& owner, double seconds, std::function<void()> action,
                        bool realTime = false) {
    routines_.AfterSeconds(&owner, seconds, std::move(action), realTime);
  }
  // A routine of the engine itself, for code that is not a component: it runs whatever the
  // objects do and is dropped when the engine ends.
  void CallAfterFrames(int frames, std::function<void()> action) {
    routines_.AfterFrames(nullptr, frames, std::move(action));
  }
  void StopRoutines(Component& owner) { routines_.Stop(owner); }
  std::size_t routineCount() const { return routines_.count(); }

  // Tells every active component that the app was paused or resumed / lost or gained focus.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);

  // While a batch lives, new objects get no lifecycle calls; when the outermost batch ends,
  // every object made in it gets Awake and OnEnable, in creation order. Scene loads and
  // template instantiation use it so references inside the new tree are set first.
  class LifecycleBatch {
   public:
    explicit LifecycleBatch(Engine& engine);
    ~LifecycleBatch() noexcept(false);
    LifecycleBatch(const LifecycleBatch&) = delete;
    LifecycleBatch& operator=(const LifecycleBatch&) = delete;

   private:
    Engine& engine_;
  };

  // State of this engine reached through static interfaces; see EngineStore.
  detail::EngineStore& store() { return store_; }
  // Expires when the engine ends, before its scene manager goes: lets code that is not an engine
  // object hold on to the engine's parts and tell when they are gone.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;
  friend class SceneManager;
  friend detail::EngineStore* detail::CurrentEngineStore();

  template <class M>
  M* FindModule() const {
    for (const auto& m : modules_)
      if (auto* t = dynamic_cast<M*>(m.get())) return t;
    return nullptr;
  }
  static void MakeCurrent(Engine* engine);
  // `previous` if it has not ended, else the engine made last that has not.
  static void RestoreCurrent(Engine* previous);

  std::unique_ptr<Clock> clock_;
  Time::State time_;
  // Declared before what it holds state for, so it outlives the objects and modules.
  detail::EngineStore store_;
  bool ending_ = false;
  bool rendering_ = true;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::vector<void*> modulesByType_;  // by module type slot: the module as that type
  ObjectRegistry registry_;
  LifecycleScheduler lifecycle_{registry_};
  RoutineScheduler routines_{time_};
  std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
  double fixedAccumulator_ = 0.0;
  double lastRealTime_ = 0.0;
};

}  // namespace platform
