#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Scene.h"

namespace platform {

class Engine;
class GameObject;

enum class LoadSceneMode { Single, Additive };

// Whatever a scene source made of a scene file on the worker thread.
class PreparedScene {
 public:
  virtual ~PreparedScene() = default;
};

// Turns scene names into objects. Prepare runs on a worker thread and must not touch engine
// state; Instantiate runs on the main thread and builds the objects into the scene.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual std::unique_ptr<PreparedScene> Prepare(const std::string& sceneName) = 0;
  virtual void Instantiate(PreparedScene& prepared, Scene& scene) = 0;
  // Asks the Prepare calls that are running to give up soon (by throwing); called from the main
  // thread when the engine ends, before it waits for them. Later Prepare calls may give up too.
  virtual void CancelPrepares() {}
};

// Loads and unloads scenes additively and asynchronously. A request made in frame N is
// delivered at the start of frame N+1 at the earliest (exactly then on a virtual clock), in
// request order.
class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  // Notifications, on the main thread at the start of a frame.
  Event<Scene&, LoadSceneMode> sceneLoaded;
  Event<Scene&> sceneUnloaded;
  // A load that failed: the scene's name and what was wrong.
  Event<const std::string&, const std::string&> sceneLoadFailed;

  void SetSource(SceneSource* source) { source_ = source; }
  SceneSource* source() const { return source_; }

  // Once shut down, requests are refused with a warning in the log.
  void LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Additive);
  // Unloads the first loaded scene of that name.
  void UnloadSceneAsync(const std::string& name);
  bool HasPendingOperations() const { return !pending_.empty(); }

  // An empty scene, loaded at once (for code-built content and tests). No notification.
  Scene& CreateScene(const std::string& name);

  Scene* GetActiveScene() const { return active_; }
  bool SetActiveScene(Scene& scene);
  std::size_t sceneCount() const { return scenes_.size(); }
  Scene& GetSceneAt(std::size_t index) const { return *scenes_.at(index); }
  Scene* GetSceneByName(const std::string& name) const;
  // Moves a root object (and its descendants) into another loaded scene.
  void MoveGameObjectToScene(GameObject& object, Scene& scene);

  // Objects kept across scene loads live here; not counted among the loaded scenes.
  Scene& persistentScene() const { return *persistent_; }

  // Called by the engine at the start of each frame.
  void DeliverPending(std::int64_t frame, bool waitForWorkers);
  // Unloads every scene at once, without notifications (engine shutdown).
  void UnloadAllImmediately();
  // Engine shutdown, first step: cancels the requests not yet delivered, waits for their
  // workers, drops them without notifications, and refuses new requests from then on.
  void Shutdown();

 private:
  struct Request {
    bool load;
    std::string name;
    LoadSceneMode mode;
    std::int64_t frame;
    std::future<std::unique_ptr<PreparedScene>> prepared;
  };

  void FinishLoad(Request& request);
  void FinishUnload(Request& request);
  void DestroySceneObjects(Scene& scene);

  Engine& engine_;
  SceneSource* source_ = nullptr;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<Request> pending_;
  int nextHandle_ = 1;
  bool shutDown_ = false;
};

}  // namespace platform
