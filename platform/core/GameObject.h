#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace platform {

class Scene;
class Transform;
class Engine;

// A named node of a scene: a Transform and a list of components. Created and destroyed through
// the Engine, which owns it.
class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  // Counts the process's layer changes, so a service can tell whether any were made since it
  // last looked.
  static std::uint64_t LayerChangeCount();

  bool activeSelf() const { return activeSelf_; }
  // Inline: every frame phase asks it of each behaviour it visits.
  bool activeInHierarchy() const { return !IsDestroying() && ChainActive(); }
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto component = Component::Make<T>(std::forward<A>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  // Attaches a component made elsewhere (by a type factory); lifecycle calls follow as for
  // AddComponent.
  Component& AddComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    Attach(std::move(component));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroying()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroying()) out.push_back(t);
  }
  // This object first, then its descendants depth-first in sibling order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The contact callbacks (Component::Callback bits) some component here may implement; a
  // contact no one listens to is neither built nor sent for this object.
  std::uint8_t contactListeners() const { return contactListeners_; }

  // The first active object with this tag among the loaded scenes, or nullptr.
  static GameObject* FindWithTag(const std::string& tag);

 private:
  friend class Engine;
  friend class LifecycleScheduler;
  friend class ObjectRegistry;
  friend class Scene;
  friend class Transform;
  friend class Component;
  friend class SceneManager;
  GameObject(Engine& engine, std::string name, Scene& scene);

  void Attach(std::unique_ptr<Component> component);
  // Whether this object and all its ancestors are active, kept until one of them is
  // (de)activated or the object moves to another parent.
  bool ChainActive() const { return chainActiveKnown_ ? chainActive_ : WorkOutChainActive(); }
  bool WorkOutChainActive() const;
  void ForgetChainActive();
  // Takes contactListeners_ afresh from the components (once one of them is found not to
  // implement a contact callback).
  void CountContactListeners();

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  mutable bool chainActive_ = true;
  mutable bool chainActiveKnown_ = false;
  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::size_t engineIndex_ = 0;
  std::uint8_t contactListeners_ = 0;
  bool batchListed_ = false;      // waits for the end of a lifecycle batch
  bool teardownClaimed_ = false;  // taken by a destruction pass, freed when it ends
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace platform

#include "platform/core/Transform.h"

namespace platform {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t != nullptr; t = t->parent())
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace platform
