#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "commons/init/Errors.h"
#include "commons/pool/extendable/PoolBase.h"
#include "commons/pool/extendable/PoolableSceneObjectBehaviourBase.h"
#include "platform/content/ObjectTree.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace tarvo::Commons::Pool::Extendable {

namespace detail {
// The template tree at a resource path of the current engine's content, or nullptr when the
// path is empty or names no template.
std::shared_ptr<const platform::content::PreparedTree> LoadPoolTemplate(const std::string& path);
platform::GameObject& InstantiatePoolTemplate(const platform::content::PreparedTree& tree);
platform::GameObject& CreatePoolRoot(const std::string& name);
// Whether the template's root object carries a component that is a T.
bool TemplateRootHas(const platform::content::PreparedTree& tree,
                     bool (*isT)(const platform::Component&));
// A fresh identity for a pool's template: negative, so it never equals an object's id.
std::int32_t NextTemplateInstanceId();
std::string TypeName(const std::type_info& type);
}  // namespace detail

// The extendable pool of template copies: each element is the T component on the root of a new
// instance of the template at `templatePath` (a template resource path). The engine owns the
// copies; the pool destroys them through it. Idle copies can be kept under a root transform.
template <class T>
class SceneObjectPool final : public PoolBase<T> {
  static_assert(std::is_base_of_v<PoolableSceneObjectBehaviourBase, T>,
                "scene-object pools hold PoolableSceneObjectBehaviourBase kinds");

 public:
  using SelfRecycleCallback = PoolableSceneObjectBehaviourBase::SelfRecycleCallback;

  // Throws ArgumentNullError naming T when the template is missing, PoolMismatchException when
  // the template's root has no T. With `isRootKeepingUnderTransform` the copies live under a new
  // root object named like the template.
  SceneObjectPool(const std::string& templatePath, const PoolParameters& parameters,
                  bool isRootKeepingUnderTransform = false,
                  BackOffPredicateType backOffPredicate = {},
                  SelfRecycleCallback selfRecycleCallback = {})
      : PoolBase<T>(parameters, std::move(backOffPredicate)) {
    this->elementsCanVanish = true;
    templateObject = detail::LoadPoolTemplate(templatePath);
    if (templateObject == nullptr || templateObject->roots.empty())
      throw ArgumentNullError("templateObject", "The template object of the pool of " +
                                                    detail::TypeName(typeid(T)) + " is missing");
    this->selfRecycleCallback = std::move(selfRecycleCallback);
    this->isRootKeepingUnderTransform = isRootKeepingUnderTransform;
    templateObjectInstanceID = detail::NextTemplateInstanceId();
    templateName = templateObject->roots.front().name;
    if (isRootKeepingUnderTransform) {
      root = platform::Ref<platform::Transform>(detail::CreatePoolRoot(templateName).transform());
      ownsRoot = true;
    }
    if (!detail::TemplateRootHas(*templateObject, [](const platform::Component& c) {
          return dynamic_cast<const T*>(&c) != nullptr;
        }))
      throw PoolMismatchException("The template object " + templateName + " has no " +
                                  detail::TypeName(typeid(T)) + " component");
    instanceIDToPoolable.reserve(parameters.maxCapacity);
    entries.reserve(parameters.maxCapacity);
  }

  // Takes back an element the pool handed out; others, and ones already idle, are ignored.
  void Recycle(T& element) override {
    auto it = entries.find(&element);
    if (it == entries.end() || it->second.alive.Get() == nullptr ||
        !this->IsInUseAt(it->second.index))
      return;
    this->RecycleAt(it->second.index);
    if (isRootKeepingUnderTransform && root.Get() != nullptr)
      element.transform().SetParent(root.Get(), true);
  }
  // Takes back the element whose scene object this is; objects the pool did not make are
  // ignored.
  void Recycle(platform::GameObject& sceneObject) {
    auto it = instanceIDToPoolable.find(sceneObject.GetInstanceID());
    if (it == instanceIDToPoolable.end()) return;
    Recycle(*it->second);
  }

  // Keeps idle copies under `t`: the pool's own root moves under it, or `t` becomes the root.
  void SetCustomRoot(platform::Transform& t) {
    if (ownsRoot && root.Get() != nullptr)
      root->SetParent(&t);
    else
      root = platform::Ref<platform::Transform>(t);
    isRootKeepingUnderTransform = true;
  }

  platform::Transform* Root() const { return root.Get(); }
  std::int32_t TemplateObjectInstanceID() const { return templateObjectInstanceID; }
  const std::string& TemplateName() const { return templateName; }

 protected:
  T& CreateNew() override {
    platform::GameObject& copy = detail::InstantiatePoolTemplate(*templateObject);
    T* element = copy.GetComponent<T>();
    if (selfRecycleCallback)
      element->SetSelfRecycler(selfRecycleCallback, templateObjectInstanceID);
    element->InitElement();
    instanceIDToPoolable[copy.GetInstanceID()] = element;
    const std::uint32_t index = this->AddLive(*element);
    entries[element] =
        Entry{copy.GetInstanceID(), platform::Ref<platform::Component>(*element), index};
    this->QueueIdle(index);
    if (isRootKeepingUnderTransform && root.Get() != nullptr)
      copy.transform().SetParent(root.Get(), false);
    return *element;
  }

  void Destroy(T& element) override {
    auto it = entries.find(&element);
    if (it == entries.end()) return;
    this->RemoveLive(it->second.index);
    if (platform::Component* alive = it->second.alive.Get())
      platform::Engine::Current().Destroy(alive->gameObject());
    instanceIDToPoolable.erase(it->second.instanceId);
    entries.erase(it);
  }

  std::int64_t IndexOf(const T& element) const override {
    auto it = entries.find(&element);
    return it == entries.end() ? -1 : std::int64_t{it->second.index};
  }

  bool IsGone(const T& element) const override {
    auto it = entries.find(&element);
    return it == entries.end() || it->second.alive.Get() == nullptr;
  }

  void Forget(T& element) override { Destroy(element); }

 private:
  struct Entry {
    std::int32_t instanceId = 0;
    platform::Ref<platform::Component> alive;  // empty once the copy is gone
    std::uint32_t index = 0;                   // its record in the pool
  };

  std::shared_ptr<const platform::content::PreparedTree> templateObject;
  std::string templateName;
  std::unordered_map<std::int32_t, T*> instanceIDToPoolable;
  std::unordered_map<const T*, Entry> entries;
  std::int32_t templateObjectInstanceID = 0;
  platform::Ref<platform::Transform> root;
  bool ownsRoot = false;
  bool isRootKeepingUnderTransform = false;
  SelfRecycleCallback selfRecycleCallback;
};

}  // namespace tarvo::Commons::Pool::Extendable
