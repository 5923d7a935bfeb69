/*
 * Runs a trigger-driven state machine whose names are resolved to indices ahead of use. Build
 * turns transitions into compiled_ entries that index states_ and triggerState_; setting a trigger
 * only marks it pending, and Evaluate, called by the Animation module, takes the first transition
 * that fits. Those indices hold only for the lists they were built from, so SetStateMachine
 * rebuilds after replacing them.
 */
#include "platform/animation/Animator.h"

#include <algorithm>

#include "platform/animation/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"

namespace platform {

std::int32_t Animator::StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  // Reading bytes as unsigned gives the same hash whether or not plain char is signed; the
  // unsigned multiplication wraps, which is well defined.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

void Animator::Awake() {
  // An earlier SetStateMachine or SetTrigger may have built it already, and building again would
  // drop pending triggers.
  if (!built_) Build();
}

void Animator::OnEnable() {
  if (Animation* a = Animation::TryGet()) a->Add(*this);
}

void Animator::OnDisable() {
  if (module_ != nullptr) module_->Remove(*this);
  // Like a rebind: whatever shows it next starts from the default state, with no trigger left
  // from before.
  if (built_) ReturnToDefault();
}

void Animator::ReturnToDefault() {
  for (Trigger& t : triggerState_)
    t.pending = false;
  const int initial = DefaultStateIndex();
  // An animator already in its default state at time 0 has not entered anything, so the count
  // stays.
  if (current_ != initial || stateTime_ != 0.0f) ++stateChanges_;
  current_ = initial;
  stateTime_ = 0.0f;
}

int Animator::DefaultStateIndex() const {
  if (!defaultState_.empty())
    for (std::size_t i = 0; i < states_.size(); ++i)
      if (states_[i].name == defaultState_) return static_cast<int>(i);
  return states_.empty() ? -1 : 0;
}

void Animator::SetStateMachine(std::vector<AnimatorState> states,
                               std::vector<AnimatorTransition> transitions,
                               std::string defaultState) {
  states_ = std::move(states);
  transitions_ = std::move(transitions);
  defaultState_ = std::move(defaultState);
  Build();
}

void Animator::Build() {
  built_ = true;
  compiled_.clear();
  triggerState_.clear();
  auto stateIndex = [&](const std::string& name) {
    for (std::size_t i = 0; i < states_.size(); ++i)
      if (states_[i].name == name) return static_cast<int>(i);
    return -1;
  };
  // Finds or adds, so a trigger that is declared and also used by several transitions has one
  // shared entry.
  auto triggerIndex = [&](const std::string& name) {
    const std::int32_t id = StringToHash(name);
    for (std::size_t i = 0; i < triggerState_.size(); ++i)
      if (triggerState_[i].id == id) return i;
    triggerState_.push_back(Trigger{id, false});
    return triggerState_.size() - 1;
  };
  for (const std::string& t : triggers_)
    triggerIndex(t);
  for (const AnimatorTransition& t : transitions_) {
    const int from = t.from.empty() ? -1 : stateIndex(t.from);
    const int to = stateIndex(t.to);
    // An unknown name also gives -1, which would pass as "any state", so a negative from is
    // accepted only when the name is empty.
    if ((from < 0 && !t.from.empty()) || to < 0 || t.trigger.empty()) {
      log::Warning("Animator on '{}': transition {} -> {} on '{}' names no such state or trigger",
                   gameObject().name(), t.from, t.to, t.trigger);
      continue;
    }
    compiled_.push_back(Compiled{from, to, triggerIndex(t.trigger)});
  }
  // Any-state transitions are checked first.
  std::stable_partition(compiled_.begin(), compiled_.end(),
                        [](const Compiled& c) { return c.from < 0; });
  current_ = DefaultStateIndex();
  stateTime_ = 0.0f;
}

// Builds on demand, so a trigger can be set before Awake. Unknown ids are kept in warned_ to log
// each one once.
Animator::Trigger* Animator::FindTrigger(std::int32_t id) {
  if (!built_) Build();
  for (Trigger& t : triggerState_)
    if (t.id == id) return &t;
  if (std::find(warned_.begin(), warned_.end(), id) == warned_.end()) {
    warned_.push_back(id);
    log::Warning("Animator on '{}' has no trigger with id {}", gameObject().name(), id);
  }
  return nullptr;
}

// Neither builds nor warns, so a query before the first build reports no pending trigger.
const Animator::Trigger* Animator::FindTrigger(std::int32_t id) const {
  for (const Trigger& t : triggerState_)
    if (t.id == id) return &t;
  return nullptr;
}

void Animator::SetTrigger(std::string_view name) {
  SetTrigger(StringToHash(name));
}
void Animator::ResetTrigger(std::string_view name) {
  ResetTrigger(StringToHash(name));
}
bool Animator::IsTriggerPending(std::string_view name) const {
  return IsTriggerPending(StringToHash(name));
}

void Animator::SetTrigger(std::int32_t id) {
  if (Trigger* t = FindTrigger(id)) t->pending = true;
}

void Animator::ResetTrigger(std::int32_t id) {
  if (Trigger* t = FindTrigger(id)) t->pending = false;
}

bool Animator::IsTriggerPending(std::int32_t id) const {
  const Trigger* t = FindTrigger(id);
  return t != nullptr && t->pending;
}

const std::string& Animator::currentState() const {
  // Static, so the returned reference stays valid when there is no state to name.
  static const std::string kNone;
  return current_ >= 0 ? states_[static_cast<std::size_t>(current_)].name : kNone;
}

void Animator::Evaluate(float dt) {
  if (!built_) Build();
  for (const Compiled& c : compiled_) {
    if (c.from >= 0 && c.from != current_) continue;
    Trigger& t = triggerState_[c.trigger];
    if (!t.pending) continue;
    // Only the transition taken consumes its trigger; one with no way out of the current state
    // stays pending for a later frame.
    t.pending = false;
    current_ = c.to;
    stateTime_ = 0.0f;
    ++stateChanges_;
    break;
  }
  // Runs after a transition too: with dt 0.02, a state entered in this call already reads 0.02.
  stateTime_ += dt;
}

}  // namespace platform
