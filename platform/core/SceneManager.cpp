/*
 * Queues scene loads and unloads and carries them out later, in request order. Each request is
 * stamped with the frame that made it; DeliverPending takes it from the front of the queue and
 * hands it to FinishLoad or FinishUnload. Reading is handed to StartPreparing at request time,
 * while building objects and raising events wait for delivery. The loaded scenes are owned by
 * scenes_, active_ points at one of them or is null, and the persistent scene is held apart, so
 * unloading by name or a Single load does not reach it.
 */
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/ScenePreparation.h"
#include "platform/log/Log.h"

namespace platform {

// Handle 0 stays unique to the persistent scene, since nextHandle_ starts at 1. Marking it loaded
// lets MoveGameObjectToScene accept it as a target.
SceneManager::SceneManager(Engine& engine)
    : engine_(engine), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", 0)) {
  persistent_->loaded_ = true;
}

SceneManager::~SceneManager() {
  Shutdown();
}

void SceneManager::Shutdown() {
  shutDown_ = true;
  const bool working = std::any_of(pending_.begin(), pending_.end(),
                                   [](const Request& r) { return r.prepared.valid(); });
  // Cancelling comes before the waits, so a running read can give up early instead of being waited
  // out in full. Unlike get, wait does not rethrow what a read threw.
  if (working && source_ != nullptr) source_->CancelPrepares();
  // Workers read through the source; none may outlive this call.
  for (auto& r : pending_)
    if (r.prepared.valid()) r.prepared.wait();
  pending_.clear();
}

void SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  if (shutDown_) {
    log::Warning("Scene '{}' is not loaded: the engine is ending", name);
    return;
  }
  Request request{true, name, mode, engine_.time().frameCount, {}};
  // With no source the future stays invalid, and FinishLoad reports the failure at delivery.
  if (source_ != nullptr) {
    request.prepared = StartPreparing(*source_, name);
  }
  pending_.push_back(std::move(request));
}

void SceneManager::UnloadSceneAsync(const std::string& name) {
  if (shutDown_) return;  // everything is unloaded at the end anyway
  pending_.push_back(Request{false, name, LoadSceneMode::Additive, engine_.time().frameCount, {}});
}

Scene& SceneManager::CreateScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
  Scene& scene = *scenes_.back();
  scene.loaded_ = true;
  if (active_ == nullptr) active_ = &scene;
  return scene;
}

bool SceneManager::SetActiveScene(Scene& scene) {
  if (!scene.loaded_ || &scene == persistent_.get()) return false;
  active_ = &scene;
  return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (const auto& s : scenes_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

void SceneManager::MoveGameObjectToScene(GameObject& object, Scene& scene) {
  Transform& t = object.transform();
  if (t.parent() != nullptr) throw std::invalid_argument("only a root object can change scenes");
  if (!scene.loaded_) throw std::invalid_argument("scene '" + scene.name_ + "' is not loaded");
  if (&object.scene() == &scene) return;
  // Detach must run while scene_ still names the old scene: a root finds its sibling list through
  // it, and would otherwise stay listed in the old scene's roots.
  t.Detach();
  std::vector<Transform*> stack{&t};
  while (!stack.empty()) {
    Transform* x = stack.back();
    stack.pop_back();
    x->gameObject().scene_ = &scene;
    for (Transform* c : x->children_)
      stack.push_back(c);
  }
  scene.roots_.push_back(&t);
}

void SceneManager::DeliverPending(std::int64_t frame, bool waitForWorkers) {
  std::size_t done = 0;
  while (done < pending_.size()) {
    Request& r = pending_[done];
    // A request made in frame 7 stays queued while `frame` is 7 and can go out at 8. Stopping at
    // the first one that is not ready, rather than skipping it, keeps the request order.
    if (r.frame >= frame) break;
    // A deferred read (a build without threads) runs when it is delivered.
    if (r.load && r.prepared.valid() && !waitForWorkers &&
        r.prepared.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
      break;
    // Finishing a request may queue new ones; take it out of the list first.
    Request current = std::move(r);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(done));
    if (current.load)
      FinishLoad(current);
    else
      FinishUnload(current);
  }
}

void SceneManager::FinishLoad(Request& request) {
  std::unique_ptr<PreparedScene> prepared;
  std::string error;
  if (source_ == nullptr || !request.prepared.valid()) {
    error = "no scene source is set";
  } else {
    try {
      // Blocks until the read is finished when waitForWorkers let an unfinished one through, and
      // rethrows whatever Prepare threw.
      prepared = request.prepared.get();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    log::Error("Scene '{}' could not be loaded: {}", request.name, error);
    sceneLoadFailed.Raise(request.name, error);
    return;
  }

  // A failed read has returned by now, so it leaves the old scenes loaded. Each old scene leaves
  // scenes_ before its objects are destroyed, but lives on until its sceneUnloaded listeners have
  // returned.
  if (request.mode == LoadSceneMode::Single) {
    while (!scenes_.empty()) {
      std::unique_ptr<Scene> old = std::move(scenes_.back());
      scenes_.pop_back();
      DestroySceneObjects(*old);
      old->loaded_ = false;
      if (active_ == old.get()) active_ = nullptr;
      sceneUnloaded.Raise(*old);
    }
  }

  scenes_.push_back(std::make_unique<Scene>(request.name, nextHandle_++));
  Scene& scene = *scenes_.back();
  scene.loaded_ = true;
  if (active_ == nullptr) active_ = &scene;
  bool built = false;
  try {
    Engine::LifecycleBatch batch(engine_);
    source_->Instantiate(*prepared, scene);
    // Set before the batch closes at the end of the block, which lets the handler tell a failed
    // build from an error thrown by the objects' first calls.
    built = true;
  } catch (const std::exception& e) {
    // An error of the objects' own first calls (Awake, OnEnable) goes on to the frame's caller.
    if (built) throw;
    // Content found wanting only once built (a reference it must set): the scene goes again,
    // its objects never woken, and the load is reported failed like one that could not be read.
    std::unique_ptr<Scene> failed = std::move(scenes_.back());
    scenes_.pop_back();
    DestroySceneObjects(*failed);
    failed->loaded_ = false;
    if (active_ == failed.get()) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    log::Error("Scene '{}' could not be loaded: {}", request.name, e.what());
    sceneLoadFailed.Raise(request.name, e.what());
    return;
  }
  sceneLoaded.Raise(scene, request.mode);
}

void SceneManager::FinishUnload(Request& request) {
  // The name is looked up at delivery, so an unload queued right behind the load of the same scene
  // finds it.
  auto it = std::find_if(scenes_.begin(), scenes_.end(),
                         [&](const auto& s) { return s->name_ == request.name; });
  if (it == scenes_.end()) {
    log::Error("Scene '{}' could not be unloaded: it is not loaded", request.name);
    return;
  }
  std::unique_ptr<Scene> scene = std::move(*it);
  scenes_.erase(it);
  DestroySceneObjects(*scene);
  scene->loaded_ = false;
  if (active_ == scene.get()) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
  sceneUnloaded.Raise(*scene);
}

void SceneManager::DestroySceneObjects(Scene& scene) {
  engine_.lifecycle_.DestroySceneObjects(scene);
}

void SceneManager::UnloadAllImmediately() {
  while (!scenes_.empty()) {
    DestroySceneObjects(*scenes_.back());
    scenes_.pop_back();
  }
  // The persistent scene is emptied last and its Scene object kept, so persistentScene() stays
  // valid.
  DestroySceneObjects(*persistent_);
  active_ = nullptr;
}

}  // namespace platform
