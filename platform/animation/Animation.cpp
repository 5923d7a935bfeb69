/*
 * Runs the per-frame animation step over two lists of raw pointers that the module doesn't own.
 * Components join through Add and leave through Remove, and each holds a back pointer, module_,
 * that mirrors its place in a list. After LateUpdate the animators are evaluated first, then the
 * constraints, re-sorted by depth if needed. The rest describes the component types to the content
 * system.
 */
#include "platform/animation/Animation.h"

#include <algorithm>
#include <stdexcept>

#include "platform/animation/Animator.h"
#include "platform/animation/DampedTransform.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform {

Animation::Animation() {
  animators_.reserve(64);
  constraints_.reserve(64);
}

// Components can outlive the module. With the back pointer cleared, DampedTransform::OnDisable
// skips its call to Remove instead of reaching a destroyed module.
Animation::~Animation() {
  for (Animator* a : animators_)
    a->module_ = nullptr;
  for (DampedTransform* d : constraints_)
    d->module_ = nullptr;
}

Animation* Animation::TryGet() {
  Engine* engine = Engine::TryCurrent();
  return engine == nullptr ? nullptr : engine->GetModule<Animation>();
}

Animation& Animation::Get() {
  Animation* a = TryGet();
  if (a == nullptr) throw std::logic_error("the engine has no animation module");
  return *a;
}

// The back pointer doubles as a membership test, so adding twice doesn't list an animator twice
// and advance it twice a frame.
void Animation::Add(Animator& a) {
  if (a.module_ == this) return;
  animators_.push_back(&a);
  a.module_ = this;
}

void Animation::Remove(Animator& a) {
  std::erase(animators_, &a);
  a.module_ = nullptr;
}

void Animation::Add(DampedTransform& d) {
  if (d.module_ == this) return;
  constraints_.push_back(&d);
  d.module_ = this;
  constraintsDirty_ = true;
}

// No re-sort is needed: erasing keeps the remaining constraints in their relative order.
void Animation::Remove(DampedTransform& d) {
  std::erase(constraints_, &d);
  d.module_ = nullptr;
}

// Depths 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. The strict comparison keeps constraints of equal
// depth in the order they had.
void Animation::OrderConstraints() {
  const std::uint64_t hierarchy = Transform::HierarchyChangeCount();
  if (!constraintsDirty_ && hierarchy == orderedHierarchy_) return;
  constraintsDirty_ = false;
  orderedHierarchy_ = hierarchy;
  // Insertion sort: stable, allocation-free, and the list is short and nearly sorted.
  for (std::size_t i = 1; i < constraints_.size(); ++i) {
    DampedTransform* d = constraints_[i];
    const int depth = d->Depth();
    std::size_t j = i;
    for (; j > 0 && constraints_[j - 1]->Depth() > depth; --j)
      constraints_[j] = constraints_[j - 1];
    constraints_[j] = d;
  }
}

void Animation::AfterLateUpdate(float dt) {
  // Evaluate must not add or remove entries of the list being walked, as that would invalidate the
  // loop's iterators.
  for (Animator* a : animators_)
    a->Evaluate(dt);
  // Parents first, so a chain of constraints lags link by link within one frame.
  OrderConstraints();
  for (DampedTransform* d : constraints_)
    if (d->NeedsEvaluation()) d->Evaluate(dt);
}

void DampedTransform::Reflect(content::TypeBuilder<DampedTransform>& b) {
  b.Field("constrainedObject", &DampedTransform::constrained_);
  b.Field("sourceObject", &DampedTransform::source_);
  b.Field("dampPosition", &DampedTransform::dampPosition_);
  b.Field("dampRotation", &DampedTransform::dampRotation_);
  b.Field("weight", &DampedTransform::weight_);
}

void AnimatorState::Reflect(content::TypeBuilder<AnimatorState>& b) {
  b.Field("name", &AnimatorState::name);
}

void AnimatorTransition::Reflect(content::TypeBuilder<AnimatorTransition>& b) {
  b.Field("from", &AnimatorTransition::from);
  b.Field("to", &AnimatorTransition::to);
  b.Field("trigger", &AnimatorTransition::trigger);
}

// Only authored data is listed; the compiled transitions and trigger states are derived from it by
// Build.
void Animator::Reflect(content::TypeBuilder<Animator>& b) {
  b.Field("states", &Animator::states_);
  b.Field("transitions", &Animator::transitions_);
  b.Field("defaultState", &Animator::defaultState_);
  b.Field("triggers", &Animator::triggers_);
}

void RegisterAnimationTypes() {
  auto& r = content::TypeRegistry::Global();
  r.Register<AnimatorState>("platform.AnimatorState");
  r.Register<AnimatorTransition>("platform.AnimatorTransition");
  r.Register<Animator>("platform.Animator");
  r.Register<DampedTransform>("platform.DampedTransform");
}

}  // namespace platform
