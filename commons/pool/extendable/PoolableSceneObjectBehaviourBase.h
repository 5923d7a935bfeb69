#pragma once

#include <cstdint>
#include <functional>

#include "commons/pool/extendable/PoolParameters.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace tarvo::Commons::Pool::Extendable {

// Base of the components a SceneObjectPool hands out. A pool may give each element a recycler,
// so that the element can put itself back (SelfRecycle) without knowing its pool.
class PoolableSceneObjectBehaviourBase : public platform::Component, public IPoolable {
 public:
  using SelfRecycleCallback = std::function<void(PoolableSceneObjectBehaviourBase&)>;

  // Records the object's instance id, then InitPoolable.
  void InitElement() override;
  void SleepElement() override { SleepPoolable(); }
  void WakeElement() override { WakePoolable(); }
  void ResetElement() override { ResetPoolable(); }
  // Hands itself to its recycler; throws SelfRecycleError when it has none.
  virtual void SelfRecycle();

  // `templateInstanceID` names the template its pool copies.
  void SetSelfRecycler(SelfRecycleCallback callback, std::int32_t templateInstanceID);

  // The object's transform, fetched on first use and kept.
  platform::Transform& Xform();
  platform::GameObject& SceneObject() const { return gameObject(); }
  std::int32_t TemplateInstanceId() const { return templateInstanceID; }
  // The instance id of its scene object, recorded by InitElement.
  std::int32_t InstanceId() const { return instanceId; }

  // Its scene object's instance id; PoolNotReadyException once the object is being destroyed.
  virtual std::int32_t GetHashCode() const;
  bool operator==(const PoolableSceneObjectBehaviourBase& other) const {
    return GetHashCode() == other.GetHashCode();
  }

 protected:
  virtual void InitPoolable() = 0;
  virtual void WakePoolable() = 0;
  virtual void SleepPoolable() = 0;
  virtual void ResetPoolable() = 0;

 private:
  platform::Ref<platform::Transform> xform;
  SelfRecycleCallback selfRecycleCallback;
  std::int32_t templateInstanceID = 0;
  std::int32_t instanceId = 0;
};

// The ready-made element: put to sleep by deactivating its scene object. Waking does not
// activate it again; the user does that.
class SimplePoolableSceneObject : public PoolableSceneObjectBehaviourBase {
 public:
  std::int32_t InstanceID() const { return instanceID; }

  // (base hash code * 397) XOR InstanceID.
  std::int32_t GetHashCode() const override;
  // Equal to an element of exactly its kind with the same InstanceID.
  bool Equals(const platform::Component* other) const;

 protected:
  void InitPoolable() override;
  void SleepPoolable() override;
  void WakePoolable() override {}
  void ResetPoolable() override {}

 private:
  std::int32_t instanceID = 0;
};

}  // namespace tarvo::Commons::Pool::Extendable
