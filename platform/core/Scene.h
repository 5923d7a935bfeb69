#pragma once

#include <string>
#include <vector>

namespace platform {

class GameObject;
class Transform;

// A loaded scene: a name and the ordered list of its root objects. Owned by the SceneManager.
class Scene {
 public:
  const std::string& name() const { return name_; }
  // Unique for each load; a scene loaded again gets a new handle.
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }

  std::size_t rootCount() const { return roots_.size(); }
  // Room for `count` root objects, so objects unparented during play (a launched rocket) add a
  // root without allocating.
  void ReserveRoots(std::size_t count) { roots_.reserve(count); }
  void GetRootGameObjects(std::vector<GameObject*>& out) const;
  std::vector<GameObject*> GetRootGameObjects() const {
    std::vector<GameObject*> out;
    GetRootGameObjects(out);
    return out;
  }

  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

 private:
  friend class SceneManager;
  friend class Transform;
  friend class GameObject;
  friend class Engine;
  friend class LifecycleScheduler;
  friend class ObjectRegistry;

  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<Transform*> roots_;
};

}  // namespace platform
