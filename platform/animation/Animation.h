#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

class Animator;
class DampedTransform;

// Evaluates the enabled animators, then the damped-transform constraints (parents before
// children), each frame after LateUpdate. Add it after Tweens so that constraints see the
// frame's tweened poses: `engine.AddModule<Tweens>(); engine.AddModule<Animation>();`.
class Animation final : public EngineModule {
 public:
  Animation();
  ~Animation() override;

  static Animation& Get();
  static Animation* TryGet();

  // Evaluates animators, then constraints, with `dt` seconds of scaled frame time.
  void AfterLateUpdate(float dt) override;

  std::size_t animatorCount() const { return animators_.size(); }
  std::size_t constraintCount() const { return constraints_.size(); }

 private:
  friend class Animator;
  friend class DampedTransform;
  void Add(Animator& a);
  void Remove(Animator& a);
  void Add(DampedTransform& d);
  void Remove(DampedTransform& d);

  std::vector<Animator*> animators_;
  // Ordered parents first, again only when the list or some object's parent changed.
  void OrderConstraints();

  std::vector<DampedTransform*> constraints_;
  bool constraintsDirty_ = false;
  std::uint64_t orderedHierarchy_ = 0;
};

// Registers Animator, DampedTransform and their records with the content type registry.
void RegisterAnimationTypes();

}  // namespace platform
