/*
 * Supplies the parts of a component that need the engine: the default callbacks, the enabled
 * switch and the way to the transform. A default callback does no work of its own. Reaching it
 * shows that the type left it in place, so its bit in callbacks_ is cleared and the component
 * leaves that phase, or its object recounts the contact listeners.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace platform {

Component::~Component() = default;

void Component::Update() {
  Unimplemented(kUpdate);
}
void Component::FixedUpdate() {
  Unimplemented(kFixedUpdate);
}
void Component::LateUpdate() {
  Unimplemented(kLateUpdate);
}
void Component::OnCollisionEnter(const Collision& /*collision*/) {
  Unimplemented(kCollisionEnter);
}
void Component::OnCollisionStay(const Collision& /*collision*/) {
  Unimplemented(kCollisionStay);
}
void Component::OnTriggerEnter(Collider& /*other*/) {
  Unimplemented(kTriggerEnter);
}
void Component::OnTriggerExit(Collider& /*other*/) {
  Unimplemented(kTriggerExit);
}

void Component::Unimplemented(Callback callback) {
  if ((callbacks_ & callback) == 0) return;
  // Makes a repeated call return at the check above; 0x7f without kUpdate (2) leaves 0x7d. The bit
  // goes even when there is no object yet.
  callbacks_ = static_cast<std::uint8_t>(callbacks_ & ~callback);
  if (gameObject_ == nullptr) return;
  ObjectRegistry& registry = gameObject_->engine_->registry_;
  switch (callback) {
    case kFixedUpdate:
      registry.LeavePhase(*this, ObjectRegistry::Phase::FixedUpdate);
      break;
    case kUpdate:
      registry.LeavePhase(*this, ObjectRegistry::Phase::Update);
      break;
    case kLateUpdate:
      registry.LeavePhase(*this, ObjectRegistry::Phase::LateUpdate);
      break;
    default:
      gameObject_->CountContactListeners();
      break;
  }
}

Transform& Component::transform() const {
  return gameObject_->transform();
}

void Component::SetEnabled(bool enabled) {
  // A transform cannot be switched off, and setting the same value again does not reach the
  // lifecycle.
  if (enabled_ == enabled || isTransform_) return;
  enabled_ = enabled;
  if (gameObject_ == nullptr) return;
  LifecycleScheduler& lifecycle = gameObject_->engine_->lifecycle_;
  if (enabled)
    lifecycle.Activate(*this);
  else
    lifecycle.Deactivate(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !IsDestroying() && gameObject_ != nullptr && gameObject_->activeInHierarchy();
}

}  // namespace platform
