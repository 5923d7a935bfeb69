#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/tween/Ease.h"

namespace platform {

// A running tween, or none. Generation-checked: once its tween ends or is stopped the handle
// reads stopped, also when the tween's slot has been reused.
class TweenHandle {
 public:
  TweenHandle() = default;
  // Whether the tween still runs (in the current engine's Tweens).
  bool IsActive() const;
  bool IsSet() const { return generation_ != 0; }
  void Reset() { generation_ = 0; }

 private:
  friend class Tweens;
  TweenHandle(std::uint32_t slot, std::uint32_t generation)
      : slot_(slot), generation_(generation) {}
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// A small callable kept inline (no heap): any trivially copyable callable of up to 32 bytes,
// such as a lambda capturing a pointer or two.
template <class Arg>
class InlineSetter {
 public:
  InlineSetter() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineSetter>>>
  InlineSetter(F f) {  // NOLINT: implicit on purpose, like std::function
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= kSize, "setter captures too much; capture a pointer instead");
    static_assert(std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn>,
                  "setter must be trivially copyable");
    ::new (static_cast<void*>(storage_)) Fn(std::move(f));
    call_ = [](const unsigned char* s, Arg value) {
      (*std::launder(reinterpret_cast<const Fn*>(s)))(value);
    };
  }
  void operator()(Arg value) const { call_(storage_, value); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  static constexpr std::size_t kSize = 32;
  alignas(std::max_align_t) unsigned char storage_[kSize] = {};
  void (*call_)(const unsigned char*, Arg) = nullptr;
};

// Tweens on transforms and values, advanced by the scaled frame step after LateUpdate. A
// tween whose target (or owner) is destroyed stops by itself. Tweens come from a pool, so
// starting one in steady play allocates nothing.
class Tweens final : public EngineModule {
 public:
  Tweens();
  ~Tweens() override;

  // The tweens of the current engine; Get throws std::logic_error when it has none.
  static Tweens& Get();
  static Tweens* TryGet();

  // Durations are seconds of scaled frame time (a time scale of 0 holds every tween). A handle
  // reads as inactive once its tween ends or stops; it never names a later tween.
  // Moves the local position from where it is now to `target` over `duration` seconds.
  TweenHandle MoveLocal(Transform& transform, const glm::vec3& target, float duration,
                        Ease ease = kDefaultEase);
  // Turns the local rotation from where it is now to `target` (the short way).
  TweenHandle RotateLocal(Transform& transform, const glm::quat& target, float duration,
                          Ease ease = kDefaultEase);
  // Calls `setter` with values from `from` to `to` each frame; stops early when `owner`
  // (optional) is destroyed.
  TweenHandle To(float from, float to, float duration, InlineSetter<float> setter,
                 Ease ease = kDefaultEase, Object* owner = nullptr);
  TweenHandle To(const glm::vec3& from, const glm::vec3& to, float duration,
                 InlineSetter<glm::vec3> setter, Ease ease = kDefaultEase, Object* owner = nullptr);

  // Stops the tween where it is; a stopped or empty handle is ignored.
  void Stop(TweenHandle& handle);
  bool IsActive(const TweenHandle& handle) const;
  std::size_t activeCount() const { return active_; }

  // Advances every tween by `dt` seconds of scaled frame time (the frame loop calls it).
  void AfterLateUpdate(float dt) override;

 private:
  enum class Kind { Move, Rotate, Float, Vector };
  struct Tween {
    Kind kind = Kind::Float;
    std::uint32_t generation = 1;
    bool active = false;
    bool hasOwner = false;
    Ease ease = kDefaultEase;
    float elapsed = 0.0f;
    float duration = 0.0f;
    Ref<Object> owner;
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    InlineSetter<float> setFloat;
    InlineSetter<glm::vec3> setVector;
  };

  Tween& Acquire(std::uint32_t& slot);
  TweenHandle Start(Tween& tween, std::uint32_t slot, float duration, Ease ease, Object* owner);
  void Finish(Tween& tween);

  std::vector<Tween> pool_;
  std::vector<std::uint32_t> free_;
  std::size_t active_ = 0;
};

}  // namespace platform
