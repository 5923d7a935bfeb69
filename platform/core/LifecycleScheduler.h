#pragma once

#include <cstdint>

#include <cstddef>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {

class Component;
class GameObject;
class Object;
class ObjectRegistry;
class Scene;
class Transform;

// Delivers the lifecycle calls: Awake and OnEnable on activation, OnDisable, the Start queue,
// lifecycle batches, and destruction (the end-of-frame queue and the destruction passes). Its
// scratch lists are kept between calls, so a frame that enables, disables and destroys objects
// allocates nothing once they have grown.
class LifecycleScheduler {
 public:
  explicit LifecycleScheduler(ObjectRegistry& registry);
  LifecycleScheduler(const LifecycleScheduler&) = delete;
  LifecycleScheduler& operator=(const LifecycleScheduler&) = delete;

  // A new object or a component attached to one; inside a batch its calls wait for the end.
  void ObjectCreated(GameObject& object);
  void ComponentAttached(GameObject& object, Component& component);
  void Activate(Component& component);
  void Deactivate(Component& component);
  // Recomputes active-in-hierarchy for a subtree and delivers OnEnable / OnDisable.
  void RefreshActivation(GameObject& root);

  void BeginBatch() { ++batchDepth_; }
  // Ends a batch; the outermost one delivers the calls of what it made, unless `abandon`.
  void EndBatch(bool abandon);

  // Start for components enabled since the last call; those its calls enable start too.
  void RunStarts();

  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Counts the process's Destroy calls that marked something, so a service that keeps objects of
  // its own can tell whether any were marked since it last looked.
  static std::uint64_t DestroyRequestCount();
  void DestroyImmediate(GameObject& object);
  // Destroys every root of a scene, and what its callbacks add to it, in one pass.
  void DestroySceneObjects(Scene& scene);
  // End of frame: destroys what was marked, in marking order.
  void FlushDestroyQueue();

 private:
  // A destruction pass: objects and components are claimed, get their OnDisable and OnDestroy
  // calls and read as destroyed at once; the memory of everything claimed is freed together when
  // the outermost pass ends, so sibling lists are compacted once per pass.
  class TeardownScope;
  void ClaimSubtree(GameObject& root);
  void ClaimComponent(Component& component);
  void FinishTeardown();
  void FlushBatch();

  ObjectRegistry& registry_;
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
  std::vector<Ref<GameObject>> flushing_;  // the objects of the batch being delivered
  int batchDepth_ = 0;
  // Shared by nested refreshes: each works above the depth it found.
  // Handles: a creation or switch-off call may destroy objects at once.
  std::vector<Ref<Transform>> activationStack_;
};

}  // namespace platform
