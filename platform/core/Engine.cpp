#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "platform/core/Scene.h"

namespace platform {
namespace {
// Engines that have not ended, in order of making; the last is current between frames.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
Engine* gCurrent = nullptr;
}  // namespace

namespace detail {
std::size_t NextModuleTypeSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

EngineStore* CurrentEngineStore() {
  if (gCurrent == nullptr || gCurrent->ending_) return nullptr;
  return &gCurrent->store_;
}

void AssertionFailed(const char* condition, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace detail

void Engine::MakeCurrent(Engine* engine) {
  // Scene readers on worker threads may look the engine up: with one engine this never writes.
  if (gCurrent == engine) return;
  gCurrent = engine;
  Time::Bind(engine != nullptr ? &engine->time_ : nullptr);
}

void Engine::RestoreCurrent(Engine* previous) {
  const auto& live = LiveEngines();
  const bool alive = std::find(live.begin(), live.end(), previous) != live.end();
  MakeCurrent(alive ? previous : (live.empty() ? nullptr : live.back()));
}

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), scenes_(std::make_unique<SceneManager>(*this)) {
  LiveEngines().push_back(this);
  MakeCurrent(this);
  lastRealTime_ = clock_->Now();
}

Engine::~Engine() {
  // Current while it ends, so what its objects and modules do on the way reaches this engine.
  Engine* previous = gCurrent;
  MakeCurrent(this);
  auto& live = LiveEngines();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Loads first: a scene being read on a worker reads through a module (the resources).
  scenes_->Shutdown();
  // Then the objects, whose OnDisable and OnDestroy may still use modules.
  scenes_->UnloadAllImmediately();
  while (registry_.objectCount() > 0)
    DestroyImmediate(registry_.last());
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
    (*it)->Shutdown();
  while (!modules_.empty())
    modules_.pop_back();
  modulesByType_.clear();
  lifetime_.reset();
  scenes_.reset();
  ending_ = true;
  store_.Clear();
  RestoreCurrent(previous);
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
  // Also when a step throws.
  struct Restore {
    Engine* previous;
    ~Restore() { RestoreCurrent(previous); }
  } restore{gCurrent};
  MakeCurrent(this);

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
    registry_.RunPhase(ObjectRegistry::Phase::FixedUpdate);
    for (auto& m : modules_)
      m->FixedStep(time_.fixedDeltaTime);
  }

  // 5. Start, then Update.
  lifecycle_.RunStarts();
  registry_.RunPhase(ObjectRegistry::Phase::Update);

  // 6. Deferred routines, LateUpdate, then tweens, animators and particles.
  routines_.Run();
  registry_.RunPhase(ObjectRegistry::Phase::LateUpdate);
  for (auto& m : modules_)
    m->AfterLateUpdate(time_.deltaTime);

  // 7. Render.
  if (rendering_)
    for (auto& m : modules_)
      m->Render();

  // 8. Deferred destruction.
  lifecycle_.FlushDestroyQueue();
  registry_.Compact();
  for (auto& m : modules_)
    m->EndFrame();
}

GameObject& Engine::CreateGameObject(std::string name, Scene* scene) {
  if (scene == nullptr) scene = scenes_->GetActiveScene();
  if (scene == nullptr) scene = &scenes_->CreateScene("Untitled");
  GameObject& ref =
      registry_.Add(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), *scene)));
  scene->roots_.push_back(ref.transform_);
  lifecycle_.ObjectCreated(ref);
  return ref;
}

Engine::LifecycleBatch::LifecycleBatch(Engine& engine) : engine_(engine) {
  engine_.lifecycle_.BeginBatch();
}

Engine::LifecycleBatch::~LifecycleBatch() noexcept(false) {
  engine_.lifecycle_.EndBatch(std::uncaught_exceptions() != 0);
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  Transform& root = object.transform_->root();
  scenes_->MoveGameObjectToScene(root.gameObject(), scenes_->persistentScene());
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  GameObject* found = nullptr;
  registry_.VisitObjects(*scenes_, false, [&](GameObject& go) {
    if (go.tag() != tag) return false;
    found = &go;
    return true;
  });
  return found;
}

void Engine::SendApplicationPause(bool paused) {
  registry_.ForEachActiveBehaviour([&](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
  registry_.ForEachActiveBehaviour([&](Component& c) { c.OnApplicationFocus(focused); });
}

}  // namespace platform
