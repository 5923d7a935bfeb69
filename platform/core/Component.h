#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

  // The frame phases and contact callbacks a component's type implements, as bits: the engine
  // visits a phase, and the physics layer builds and sends a contact callback, only for those.
  enum Callback : std::uint8_t {
    kFixedUpdate = 1 << 0,
    kUpdate = 1 << 1,
    kLateUpdate = 1 << 2,
    kCollisionEnter = 1 << 3,
    kCollisionStay = 1 << 4,
    kTriggerEnter = 1 << 5,
    kTriggerExit = 1 << 6,
    kContactCallbacks = kCollisionEnter | kCollisionStay | kTriggerEnter | kTriggerExit,
    kAllCallbacks = 0x7f,
  };
  std::uint8_t callbacks() const { return callbacks_; }

  // Makes a component whose callbacks are read off its type: a callback counts as implemented
  // unless `T` plainly inherits this class's empty one (an override out of reach from here
  // counts too).
  template <class T, class... A>
  static std::unique_ptr<T> Make(A&&... args) {
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    component->callbacks_ = CallbacksOf<T>();
    return component;
  }
  template <class T>
  static constexpr std::uint8_t CallbacksOf();

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The engine visits a frame phase only on behaviours whose type implements it; for a component
  // not made by Make, reaching one of these three takes the behaviour off that phase for good,
  // so an override must not call them.
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

 public:
  // Physics callbacks; the physics layer calls them on the components of both objects. Reaching
  // one of these marks it as not implemented, like the phases, so an override must not call them.
  virtual void OnCollisionEnter(const Collision& /*collision*/);
  virtual void OnCollisionStay(const Collision& /*collision*/);
  virtual void OnTriggerEnter(Collider& /*other*/);
  virtual void OnTriggerExit(Collider& /*other*/);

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
  // Until known otherwise every callback counts as implemented.
  std::uint8_t callbacks_ = kAllCallbacks;
  std::array<std::size_t, 4> listIndex_{};  // slots in the engine's behaviour lists

  void Unimplemented(Callback callback);
};

template <class T>
constexpr std::uint8_t Component::CallbacksOf() {
  std::uint8_t c = 0;
  if constexpr (!requires {
                  { &T::FixedUpdate } -> std::same_as<void (Component::*)()>;
                })
    c |= kFixedUpdate;
  if constexpr (!requires {
                  { &T::Update } -> std::same_as<void (Component::*)()>;
                })
    c |= kUpdate;
  if constexpr (!requires {
                  { &T::LateUpdate } -> std::same_as<void (Component::*)()>;
                })
    c |= kLateUpdate;
  if constexpr (!requires {
                  { &T::OnCollisionEnter } -> std::same_as<void (Component::*)(const Collision&)>;
                })
    c |= kCollisionEnter;
  if constexpr (!requires {
                  { &T::OnCollisionStay } -> std::same_as<void (Component::*)(const Collision&)>;
                })
    c |= kCollisionStay;
  if constexpr (!requires {
                  { &T::OnTriggerEnter } -> std::same_as<void (Component::*)(Collider&)>;
                })
    c |= kTriggerEnter;
  if constexpr (!requires {
                  { &T::OnTriggerExit } -> std::same_as<void (Component::*)(Collider&)>;
                })
    c |= kTriggerExit;
  return c;
}

}  // namespace platform
