#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Base of everything attached to a GameObject. The engine calls the lifecycle methods at the
// fixed moments of the frame loop; an inactive object's components get none but OnDestroy.
class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;

  // Full registered type name (set by the factory that created the component), or empty.
  const std::string& TypeName() const { return typeName_; }

  template <class T>
  T* GetComponent() const;

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The engine visits a frame phase only on behaviours whose type implements it: reaching one of
  // these three takes the behaviour off that phase for good, so an override must not call them.
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

 public:
  // Physics callbacks; the physics layer calls them on the components of both objects.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Transform;
  friend class LifecycleScheduler;
  friend class ObjectRegistry;

  GameObject* gameObject_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awakened_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool startQueued_ = false;
  bool isTransform_ = false;
  std::array<std::size_t, 4> listIndex_{};  // slots in the engine's behaviour lists
};

}  // namespace platform
