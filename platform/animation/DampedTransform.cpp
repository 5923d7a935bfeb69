#include "platform/animation/DampedTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"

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
  // Binds on each enable, so the offset is taken afresh from wherever the object stands now.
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
  settled_ = false;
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
  settled_ = false;
}

namespace {
// Share of the remaining gap closed in a frame of `dt` seconds.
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

// A local pose that moved less than this in a frame has stopped moving: metres, and a turn
// whose quaternion dot rounds to 1 (under about 0.03°).
constexpr float kSettledDistance = 1e-5f;
}  // namespace

float DampedTransform::CachedClosing(float damp, float dt, Closings& cache) {
  if (cache.damp != damp || cache.dt != dt) {
    cache.damp = damp;
    cache.dt = dt;
    cache.share = Closing(damp, dt);
  }
  return cache.share;
}

void DampedTransform::SetIdleWhenEmpty(bool idle) {
  idleWhenEmpty_ = idle;
  if (!idle) settled_ = false;
}

bool DampedTransform::NeedsEvaluation() const {
  return !idleWhenEmpty_ || !settled_ || constrained().childCount() > 0;
}

void DampedTransform::Evaluate(float dt) {
  if (!bound_) Bind();
  Transform& c = constrained();
  if (settled_) {
    // It rode with its parent while it was skipped; the lag goes on from where it is.
    lastPosition_ = c.position();
    lastRotation_ = c.rotation();
    settled_ = false;
  }
  const Transform* s = source();
  const glm::vec3 rigidPosition = s != nullptr ? s->TransformPoint(bindPosition_) : bindPosition_;
  const glm::quat rigidRotation = s != nullptr ? s->rotation() * bindRotation_ : bindRotation_;
  // A lag that went non-finite (its source passed through a NaN pose) would stay so for good,
  // since every later step mixes it in: it starts again from the rigid pose.
  if (!IsFinite(lastPosition_)) lastPosition_ = rigidPosition;
  if (!IsFinite(lastRotation_)) lastRotation_ = rigidRotation;
  const glm::vec3 position =
      glm::mix(lastPosition_, rigidPosition, CachedClosing(dampPosition_, dt, positionClosing_));
  const glm::quat rotation =
      math::Slerp(lastRotation_, rigidRotation, CachedClosing(dampRotation_, dt, rotationClosing_));
  lastPosition_ = position;
  lastRotation_ = rotation;
  const glm::vec3 localBefore = c.localPosition();
  const glm::quat localTurnBefore = c.localRotation();
  if (weight_ >= 1.0f)
    c.SetPositionAndRotation(position, rotation);
  else
    c.SetPositionAndRotation(glm::mix(rigidPosition, position, weight_),
                             math::Slerp(rigidRotation, rotation, weight_));
  // An object whose pose relative to its parent no longer changes moves rigidly with the
  // parent, which is what skipping it does (only when nothing hangs under it, see
  // NeedsEvaluation).
  settled_ = idleWhenEmpty_ && c.parent() == s &&
             glm::length(c.localPosition() - localBefore) <= kSettledDistance &&
             std::abs(glm::dot(c.localRotation(), localTurnBefore)) >= 1.0f;
}

}  // namespace platform
