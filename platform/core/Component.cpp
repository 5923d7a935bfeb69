/*
 * Connects a component to the engine through its GameObject: enabling goes to the lifecycle
 * scheduler, and the default frame methods take the component off phases its type does not
 * override.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace platform {

Component::~Component() = default;

void Component::Update() {
  if (gameObject_ != nullptr)
    gameObject_->engine_->registry_.LeavePhase(*this, ObjectRegistry::Phase::Update);
}
void Component::FixedUpdate() {
  if (gameObject_ != nullptr)
    gameObject_->engine_->registry_.LeavePhase(*this, ObjectRegistry::Phase::FixedUpdate);
}
void Component::LateUpdate() {
  if (gameObject_ != nullptr)
    gameObject_->engine_->registry_.LeavePhase(*this, ObjectRegistry::Phase::LateUpdate);
}

Transform& Component::transform() const {
  return gameObject_->transform();
}

void Component::SetEnabled(bool enabled) {
  // A transform cannot be switched off, and repeating the current state must not notify the
  // scheduler again. A detached component only records the flag.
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
