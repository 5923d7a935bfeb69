#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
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

// Owns every game object, runs the frame loop and delivers lifecycle calls. One engine is the
// current one at a time; static services (Time, find by type) read it.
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
  // LateUpdate and modules, render, deferred destruction.
  void RunFrame();
  void RunFrames(int count);

  Time::State& time() { return time_; }
  Clock& clock() { return *clock_; }
  SceneManager& sceneManager() { return *scenes_; }

  template <class M, class... A>
  M& AddModule(A&&... args) {
    auto module = std::make_unique<M>(std::forward<A>(args)...);
    M& ref = *module;
    modules_.push_back(std::move(module));
    return ref;
  }
  template <class M>
  M* GetModule() const {
    for (const auto& m : modules_)
      if (auto* t = dynamic_cast<M*>(m.get())) return t;
    return nullptr;
  }

  // A new root object in `scene` (the active scene when null).
  GameObject& CreateGameObject(std::string name, Scene* scene = nullptr);
  // Marks the object (with its descendants) or component for destruction at the end of the
  // frame; it gets no more calls from now on.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Destroys at once (scene unloads, shutdown). Called from an OnDisable or OnDestroy of a
  // destruction that is running, it joins that destruction and the object is freed with it.
  void DestroyImmediate(GameObject& object);
  // Moves a root object into the scene that survives scene loads.
  void DontDestroyOnLoad(GameObject& object);

  // The first component of type T among the loaded scenes (in load order, roots in order,
  // depth first), then the persistent scene; only on active objects unless asked.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    VisitObjects(includeInactive, [&](GameObject& go) {
      found = go.GetComponent<T>();
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    VisitObjects(includeInactive, [&](GameObject& go) {
      go.GetComponents<T>(out);
      return false;
    });
  }
  GameObject* FindWithTag(const std::string& tag) const;
  std::size_t objectCount() const { return objects_.size(); }

  // Deferred routines: run `action` after a number of frames, or after seconds of scaled (or
  // real) time, in step 6 of the frame. A routine belongs to its owner and is dropped when the
  // owner is destroyed or its object deactivated, like a coroutine of that component.
  void CallAfterFrames(Component& owner, int frames, std::function<void()> action);
  void CallAfterSeconds(Component& owner, double seconds, std::function<void()> action,
                        bool realTime = false);
  void StopRoutines(Component& owner);
  std::size_t routineCount() const { return routines_.size(); }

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

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;
  friend class SceneManager;

  // Visits every object of the loaded scenes, then of the persistent scene; stops when the
  // visitor returns true.
  void VisitObjects(bool includeInactive, const std::function<bool(GameObject&)>& visit) const;

  void Register(Component& component);
  void OnAttached(GameObject& object, Component& component);
  // Recomputes active-in-hierarchy for a subtree and delivers OnEnable / OnDisable.
  void RefreshActivation(GameObject& root);
  void Activate(Component& component);
  void Deactivate(Component& component);
  // A destruction pass: objects and components are claimed, get their OnDisable and OnDestroy
  // calls and read as destroyed at once; the memory of everything claimed is freed together when
  // the outermost pass ends, so sibling lists are compacted once per pass.
  class TeardownScope;
  void ClaimSubtree(GameObject& root);
  void ClaimComponent(Component& component);
  void FinishTeardown();
  // Destroys every root of a scene, and what its callbacks add to it, in one pass.
  void DestroySceneObjects(Scene& scene);
  void FlushLifecycleBatch();
  void RunStarts();
  void RunRoutines();
  void FlushDestroyQueue();
  void CompactBehaviours();

  std::unique_ptr<Clock> clock_;
  Time::State time_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::unique_ptr<EngineModule>> modules_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // creation order; nulls compacted at frame end
  bool behavioursHaveGaps_ = false;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Component>> startBatch_;
  std::vector<Ref<Object>> destroyQueue_;
  struct Teardown {
    std::vector<GameObject*> objects;    // claimed, in call order
    std::vector<Component*> components;  // claimed on their own, their objects live on
    std::vector<std::vector<Transform*>*> siblingLists;  // to compact, scratch
    std::vector<Transform*> stack;                       // subtree walk, scratch
  };
  Teardown teardown_;
  int teardownDepth_ = 0;
  std::vector<Ref<GameObject>> batchObjects_;
  struct Routine {
    Ref<Component> owner;
    std::int64_t dueFrame;  // run once the frame counter reaches it (frames), or
    double dueTime;         // once the clock reaches it (seconds)
    bool bySeconds;
    bool realTime;
    std::function<void()> action;
  };
  std::vector<Routine> routines_;
  std::vector<Routine> routinesDue_;
  int batchDepth_ = 0;
  double fixedAccumulator_ = 0.0;
  double lastRealTime_ = 0.0;
  Engine* previous_ = nullptr;
};

}  // namespace platform
