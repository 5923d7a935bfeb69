/*
 * Owns the game objects and holds the component lists that the frame phases and
 * ForEachActiveBehaviour walk. Objects sit in an unordered vector and know their index, so one is
 * freed by moving the last into its place. Components know their place in each list too, but
 * leaving a list only blanks the entry, so a walk in progress keeps its indexes. Compact closes
 * the gaps later and must not run during such a walk.
 */
#include "platform/core/ObjectRegistry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"

namespace platform {

ObjectRegistry::ObjectRegistry() {
  visitStack_.reserve(64);
  walkScratch_.reserve(64);
}

GameObject& ObjectRegistry::Add(std::unique_ptr<GameObject> object) {
  GameObject& ref = *object;
  ref.engineIndex_ = objects_.size();
  objects_.push_back(std::move(object));
  return ref;
}

void ObjectRegistry::Free(GameObject& object) {
  const std::size_t index = object.engineIndex_;
  // Held until return, so the destructor runs once objects_ is in order again. Freeing index 0 of
  // three moves the object at 2 to 0 and updates its engineIndex_.
  std::unique_ptr<GameObject> owned = std::move(objects_[index]);
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->engineIndex_ = index;
  }
  objects_.pop_back();
}

void ObjectRegistry::AddBehaviour(Component& component) {
  // Every behaviour gets the application notifications; a phase list takes only its implementers.
  constexpr std::array<std::uint8_t, 4> kListed{0, Component::kFixedUpdate, Component::kUpdate,
                                                Component::kLateUpdate};
  // kListed is indexed like lists_, so both must keep one order. A component with only kUpdate
  // joins kAll and the update list.
  for (std::size_t list = 0; list < lists_.size(); ++list) {
    if (list != kAll && (component.callbacks_ & kListed[list]) == 0) continue;
    component.listIndex_[list] = lists_[list].items.size();
    lists_[list].items.push_back(&component);
  }
}

void ObjectRegistry::Remove(Component& component, std::size_t list) {
  auto& items = lists_[list].items;
  const std::size_t index = component.listIndex_[list];
  // A component that never joined this list, or has left it, fails this test, so removing it twice
  // is harmless.
  if (index >= items.size() || items[index] != &component) return;
  items[index] = nullptr;
  lists_[list].gaps = true;
}

void ObjectRegistry::ForgetBehaviour(Component& component) {
  // Transforms bypass GameObject::Attach and so were never listed.
  if (component.isTransform_) return;
  for (std::size_t list = 0; list < lists_.size(); ++list)
    Remove(component, list);
}

void ObjectRegistry::LeavePhase(Component& component, Phase phase) {
  Remove(component, Slot(phase));
}

void ObjectRegistry::RunPhase(Phase phase) {
  auto& items = lists_[Slot(phase)].items;
  // Index loop over the length at the start: a call may add behaviours (and so reallocate).
  const std::size_t n = items.size();
  // Behaviours added by a call lie past n and wait for a later run.
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = items[i];
    // isActiveAndEnabled, spelled out so that it inlines.
    if (c == nullptr || !c->started_ || !c->enabled_ || c->IsDestroying() ||
        !c->gameObject_->activeInHierarchy())
      continue;
    switch (phase) {
      case Phase::FixedUpdate:
        c->FixedUpdate();
        break;
      case Phase::Update:
        c->Update();
        break;
      case Phase::LateUpdate:
        c->LateUpdate();
        break;
    }
  }
}

void ObjectRegistry::ForEachActiveBehaviour(const std::function<void(Component&)>& visit) const {
  const auto& items = lists_[kAll].items;
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = items[i];
    if (c != nullptr && c->isActiveAndEnabled()) visit(*c);
  }
}

void ObjectRegistry::Compact() {
  for (std::size_t list = 0; list < lists_.size(); ++list) {
    List& l = lists_[list];
    if (!l.gaps) continue;
    // The write position never passes the read position, so entries move down in place and keep
    // their order: a, null, b becomes a, b, and b's index goes from 2 to 1.
    std::size_t kept = 0;
    for (Component* c : l.items) {
      if (c == nullptr) continue;
      c->listIndex_[list] = kept;
      l.items[kept++] = c;
    }
    l.items.resize(kept);
    l.gaps = false;
  }
}

void ObjectRegistry::VisitObjects(const SceneManager& scenes, bool includeInactive,
                                  const std::function<bool(GameObject&)>& visit) const {
  // The stack is shared by nested visits: each works above the depth it found.
  auto& stack = visitStack_;
  const std::size_t base = stack.size();
  struct Restore {
    std::vector<Transform*>& stack;
    std::size_t base;
    ~Restore() { stack.resize(base); }
  } restore{stack, base};
  // Returns true once visit asks to stop, which also skips the remaining scenes.
  auto walk = [&](const Scene& scene) {
    for (auto it = scene.roots_.rbegin(); it != scene.roots_.rend(); ++it)
      stack.push_back(*it);
    while (stack.size() > base) {
      Transform* t = stack.back();
      stack.pop_back();
      GameObject& go = t->gameObject();
      if (go.destroying_) continue;
      // Ancestors were tested on the way down, so the object's own flag is enough.
      if (!includeInactive && !go.activeSelf_) continue;  // a whole inactive branch
      if (visit(go)) return true;
      // Pushed in reverse so that the first child is popped first.
      for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
        stack.push_back(*it);
    }
    return false;
  };
  for (std::size_t i = 0; i < scenes.sceneCount(); ++i)
    if (walk(scenes.GetSceneAt(i))) return;
  walk(scenes.persistentScene());
}

}  // namespace platform
