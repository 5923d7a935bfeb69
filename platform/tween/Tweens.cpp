/*
 * Runs tweens from a pool of reusable slots. Each starting method takes a slot with Acquire, fills
 * in the kind and end points, then calls Start for the timing, owner and count; AfterLateUpdate
 * advances the active slots and Finish gives them back. A handle pairs a slot with its generation,
 * which Finish changes, so old handles stop matching. Acquire and Start belong together: a slot
 * acquired but not started is neither active nor free.
 */
#include "platform/tween/Tweens.h"

#include <stdexcept>

namespace platform {
namespace {
constexpr std::size_t kInitialPool = 256;

// The glm constructor takes w first, while the stored vector keeps it last.
glm::quat AsQuat(const glm::vec4& v) {
  return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 AsVec(const glm::quat& q) {
  return glm::vec4(q.x, q.y, q.z, q.w);
}
}  // namespace

bool TweenHandle::IsActive() const {
  const Tweens* tweens = Tweens::TryGet();
  return tweens != nullptr && tweens->IsActive(*this);
}

Tweens::Tweens() {
  pool_.resize(kInitialPool);
  free_.reserve(kInitialPool);
  // Filled backwards because Acquire takes from the end, so slot 0 is handed out first.
  for (std::size_t i = kInitialPool; i-- > 0;)
    free_.push_back(static_cast<std::uint32_t>(i));
}

Tweens::~Tweens() = default;

Tweens* Tweens::TryGet() {
  Engine* engine = Engine::TryCurrent();
  return engine == nullptr ? nullptr : engine->GetModule<Tweens>();
}

Tweens& Tweens::Get() {
  Tweens* t = TryGet();
  if (t == nullptr) throw std::logic_error("the engine has no tweens");
  return *t;
}

Tweens::Tween& Tweens::Acquire(std::uint32_t& slot) {
  if (free_.empty()) {
    // The pool only grows when more tweens run at once than ever before.
    const std::size_t old = pool_.size();
    // Growing from 256 to 512 makes slot 256 the next one used. It may move the whole pool, so
    // references to tweens taken earlier are no longer valid.
    pool_.resize(old * 2);
    for (std::size_t i = pool_.size(); i-- > old;)
      free_.push_back(static_cast<std::uint32_t>(i));
  }
  slot = free_.back();
  free_.pop_back();
  return pool_[slot];
}

TweenHandle Tweens::Start(Tween& tween, std::uint32_t slot, float duration, Ease ease,
                          Object* owner) {
  tween.active = true;
  tween.ease = ease;
  tween.elapsed = 0.0f;
  tween.duration = duration;
  // Recorded beside the Ref because a null owner alone could not tell a tween that never had one
  // from one whose owner is gone.
  tween.hasOwner = owner != nullptr;
  tween.owner = Ref<Object>(owner);
  ++active_;
  return TweenHandle(slot, tween.generation);
}

TweenHandle Tweens::MoveLocal(Transform& transform, const glm::vec3& target, float duration,
                              Ease ease) {
  std::uint32_t slot;
  Tween& t = Acquire(slot);
  t.kind = Kind::Move;
  t.from = glm::vec4(transform.localPosition(), 0.0f);
  t.to = glm::vec4(target, 0.0f);
  // The transform is passed as the owner, and AfterLateUpdate relies on this when it casts the
  // owner back to Transform.
  return Start(t, slot, duration, ease, &transform);
}

TweenHandle Tweens::RotateLocal(Transform& transform, const glm::quat& target, float duration,
                                Ease ease) {
  std::uint32_t slot;
  Tween& t = Acquire(slot);
  t.kind = Kind::Rotate;
  t.from = AsVec(transform.localRotation());
  // Normalised here because the last step writes this value to the transform directly.
  t.to = AsVec(glm::normalize(target));
  return Start(t, slot, duration, ease, &transform);
}

TweenHandle Tweens::To(float from, float to, float duration, InlineSetter<float> setter, Ease ease,
                       Object* owner) {
  std::uint32_t slot;
  Tween& t = Acquire(slot);
  t.kind = Kind::Float;
  t.from = glm::vec4(from, 0, 0, 0);
  t.to = glm::vec4(to, 0, 0, 0);
  t.setFloat = setter;
  return Start(t, slot, duration, ease, owner);
}

TweenHandle Tweens::To(const glm::vec3& from, const glm::vec3& to, float duration,
                       InlineSetter<glm::vec3> setter, Ease ease, Object* owner) {
  std::uint32_t slot;
  Tween& t = Acquire(slot);
  t.kind = Kind::Vector;
  t.from = glm::vec4(from, 0.0f);
  t.to = glm::vec4(to, 0.0f);
  t.setVector = setter;
  return Start(t, slot, duration, ease, owner);
}

bool Tweens::IsActive(const TweenHandle& handle) const {
  // The range test comes before indexing, as a handle may come from another engine's larger pool.
  if (handle.generation_ == 0 || handle.slot_ >= pool_.size()) return false;
  const Tween& t = pool_[handle.slot_];
  return t.active && t.generation == handle.generation_;
}

void Tweens::Stop(TweenHandle& handle) {
  if (IsActive(handle)) Finish(pool_[handle.slot_]);
  handle.Reset();
}

void Tweens::Finish(Tween& tween) {
  tween.active = false;
  ++tween.generation;
  // Generation 0 means an empty handle, so the counter skips it when it wraps around.
  if (tween.generation == 0) tween.generation = 1;
  tween.owner.Reset();
  --active_;
  // The slot number is worked out from the address, so `tween` must be an element of pool_ and not
  // a copy.
  free_.push_back(static_cast<std::uint32_t>(&tween - pool_.data()));
}

void Tweens::AfterLateUpdate(float dt) {
  if (active_ == 0) return;
  // By index: a setter may start tweens, and the pool may grow under us.
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    // A tween started by a setter during this pass gets its first step now if its slot lies after
    // i, otherwise on the next call.
    if (!pool_[i].active) continue;
    Tween& t = pool_[i];
    Object* owner = t.owner.Get();
    if (t.hasOwner && (owner == nullptr || owner->IsDestroying())) {
      Finish(t);
      continue;
    }
    t.elapsed += dt;
    const bool done = t.elapsed >= t.duration;
    // A duration of 0 is done on its first step, so it is never divided by. At 0.5 s of a 2 s
    // OutQuad tween, progress 0.25 gives k = 0.4375.
    const float k = done ? 1.0f : EvaluateEase(t.ease, t.elapsed / t.duration);
    // Kept in a local because `t` may dangle once a setter has grown the pool.
    const std::uint32_t generation = t.generation;
    switch (t.kind) {
      case Kind::Move:
        static_cast<Transform*>(owner)->SetLocalPosition(glm::vec3(t.from) +
                                                         (glm::vec3(t.to) - glm::vec3(t.from)) * k);
        break;
      case Kind::Rotate: {
        // A quaternion and its negative are the same rotation; a negative dot product means slerp
        // would take the longer arc unless one is flipped.
        glm::quat a = AsQuat(t.from), b = AsQuat(t.to);
        if (glm::dot(a, b) < 0.0f) b = -b;  // the short way
        static_cast<Transform*>(owner)->SetLocalRotation(
            done ? AsQuat(t.to) : glm::normalize(glm::slerp(a, b, k)));
        break;
      }
      case Kind::Float: {
        // Copied to the stack, since the setter may start tweens and the pool's growth would free
        // the storage it is running from.
        const InlineSetter<float> set = t.setFloat;
        set(t.from.x + (t.to.x - t.from.x) * k);
        break;
      }
      case Kind::Vector: {
        const InlineSetter<glm::vec3> set = t.setVector;
        set(glm::vec3(t.from) + (glm::vec3(t.to) - glm::vec3(t.from)) * k);
        break;
      }
    }
    // A setter may have stopped this very tween (or stopped it and started another here).
    Tween& after = pool_[i];
    if (done && after.active && after.generation == generation) Finish(after);
  }
}

}  // namespace platform
