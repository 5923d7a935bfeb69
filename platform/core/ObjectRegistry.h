#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Component;
class GameObject;
class SceneManager;
class Transform;

// The engine's storage of game objects, and its lists of behaviours (every non-transform
// component) in creation order: one for the application notifications and one per frame phase.
// A phase list holds only the behaviours whose type implements that phase (Component::callbacks,
// read off the type when it was made); one whose type is not known leaves it the first time the
// base class's empty phase method is reached.
class ObjectRegistry {
 public:
  enum class Phase : std::uint8_t { FixedUpdate, Update, LateUpdate };

  ObjectRegistry();
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;

  GameObject& Add(std::unique_ptr<GameObject> object);
  // Deletes the object; its components must have been forgotten.
  void Free(GameObject& object);
  std::size_t objectCount() const { return objects_.size(); }
  GameObject& last() const { return *objects_.back(); }

  void AddBehaviour(Component& component);
  void ForgetBehaviour(Component& component);
  // Drops a behaviour from one phase list; it is called for that phase no more.
  void LeavePhase(Component& component, Phase phase);
  // Calls the phase on every started, active and enabled behaviour of its list, in creation
  // order; behaviours added meanwhile wait for the next call.
  void RunPhase(Phase phase);
  // Calls `visit` on every active and enabled behaviour.
  void ForEachActiveBehaviour(const std::function<void(Component&)>& visit) const;
  // Fills the gaps that forgotten behaviours left; once a frame.
  void Compact();
  std::size_t phaseCount(Phase phase) const { return lists_[Slot(phase)].items.size(); }

  // Visits every object of the loaded scenes, then of the persistent scene (roots in order,
  // depth first); stops when the visitor returns true.
  void VisitObjects(const SceneManager& scenes, bool includeInactive,
                    const std::function<bool(GameObject&)>& visit) const;

  // A stack for subtree walks that call nothing out (marking, moving between scenes); empty
  // between uses.
  std::vector<Transform*>& walkScratch() { return walkScratch_; }

 private:
  static constexpr std::size_t kAll = 0;
  static constexpr std::size_t Slot(Phase phase) { return static_cast<std::size_t>(phase) + 1; }
  struct List {
    std::vector<Component*> items;
    bool gaps = false;
  };
  void Remove(Component& component, std::size_t list);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::array<List, 4> lists_;
  mutable std::vector<Transform*> visitStack_;
  std::vector<Transform*> walkScratch_;
};

}  // namespace platform
