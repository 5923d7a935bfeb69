#include "platform/animation/DampedTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/Animation.h"
#include "platform/core/GameObject.h"

namespace platform {

Transform& DampedTransform::constrained() const {
  Transform* t = constrained_.Get();
  return t != nullptr ? *t : transform();
}

Transform* DampedTransform::source() const {
  if (Transform* s = source_.Get()) return s;
  return constrained().parent();
}

void DampedTransform::SetDampPosition(float weight) {
  dampPosition_ = std::clamp(weight, 0.0f, 1.0f);
}
void DampedTransform::SetDampRotation(float weight) {
  dampRotation_ = std::clamp(weight, 0.0f, 1.0f);
}
void DampedTransform::SetWeight(float weight) {
  weight_ = std::clamp(weight, 0.0f, 1.0f);
}

void DampedTransform::OnEnable() {
  Bind();
  if (Animation* a = Animation::TryGet()) a->Add(*this);
}

void DampedTransform::OnDisable() {
  if (module_ != nullptr) module_->Remove(*this);
}

void DampedTransform::Bind() {
  Transform& c = constrained();
  if (Transform* s = source()) {
    bindPosition_ = s->InverseTransformPoint(c.position());
    bindRotation_ = glm::inverse(s->rotation()) * c.rotation();
  } else {
    bindPosition_ = c.position();
    bindRotation_ = c.rotation();
  }
  lastPosition_ = c.position();
  lastRotation_ = c.rotation();
  bound_ = true;
}

int DampedTransform::Depth() const {
  int depth = 0;
  for (const Transform* t = constrained().parent(); t != nullptr; t = t->parent())
    ++depth;
  return depth;
}

void DampedTransform::ResetToRigid() {
  if (!bound_) Bind();
  Transform& c = constrained();
  const Transform* s = source();
  lastPosition_ = s != nullptr ? s->TransformPoint(bindPosition_) : bindPosition_;
  lastRotation_ = s != nullptr ? s->rotation() * bindRotation_ : bindRotation_;
  c.SetPositionAndRotation(lastPosition_, lastRotation_);
}

namespace {
// Share of the remaining gap closed this frame.
float Closing(float damp, float dt) {
  if (damp <= 0.0f) return 1.0f;
  return 1.0f - std::pow(damp, std::max(dt, 0.0f) * DampedTransform::kRate);
}

bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

void DampedTransform::Evaluate(float dt) {
  if (!bound_) Bind();
  Transform& c = constrained();
  const Transform* s = source();
  const glm::vec3 rigidPosition = s != nullptr ? s->TransformPoint(bindPosition_) : bindPosition_;
  glm::quat rigidRotation = s != nullptr ? s->rotation() * bindRotation_ : bindRotation_;
  // A lag that went non-finite (its source passed through a NaN pose) would stay so for good,
  // since every later step mixes it in: it starts again from the rigid pose.
  if (!IsFinite(lastPosition_)) lastPosition_ = rigidPosition;
  if (!IsFinite(lastRotation_)) lastRotation_ = rigidRotation;
  const glm::vec3 position = glm::mix(lastPosition_, rigidPosition, Closing(dampPosition_, dt));
  if (glm::dot(lastRotation_, rigidRotation) < 0.0f) rigidRotation = -rigidRotation;
  const glm::quat rotation =
      glm::normalize(glm::slerp(lastRotation_, rigidRotation, Closing(dampRotation_, dt)));
  lastPosition_ = position;
  lastRotation_ = rotation;
  c.SetPositionAndRotation(glm::mix(rigidPosition, position, weight_),
                           glm::normalize(glm::slerp(rigidRotation, rotation, weight_)));
}

}  // namespace platform
