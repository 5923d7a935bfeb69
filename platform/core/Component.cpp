#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace platform {

Component::~Component() = default;

Transform& Component::transform() const {
  return gameObject_->transform();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || isTransform_) return;
  enabled_ = enabled;
  if (gameObject_ == nullptr) return;
  Engine& engine = *gameObject_->engine_;
  if (enabled)
    engine.Activate(*this);
  else
    engine.Deactivate(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !IsDestroying() && gameObject_ != nullptr && gameObject_->activeInHierarchy();
}

}  // namespace platform
