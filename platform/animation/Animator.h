#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {

class Animation;

// One state of an animator's state machine; the renderer poses the model by its name.
struct AnimatorState {
  std::string name;

  static void Reflect(content::TypeBuilder<AnimatorState>& b);
};

// Goes to `to` when `trigger` is pending and the current state is `from` (an empty `from`
// means any state, and such transitions are checked first).
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::string trigger;

  static void Reflect(content::TypeBuilder<AnimatorTransition>& b);
};

// A state machine driven by named triggers. A set trigger stays pending until a transition
// consumes it or it is reset; the machine takes at most one transition per evaluation, after
// tweens, each frame. Disabling it (or deactivating its object) drops the pending triggers and
// returns it to its default state. States and transitions are content data.
class Animator final : public Component {
 public:
  // The identifier of a trigger name, the same for the whole process.
  static std::int32_t StringToHash(std::string_view name);

  // Unknown trigger names are reported once in the log and ignored.
  void SetTrigger(std::string_view name);
  void SetTrigger(std::int32_t id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(std::int32_t id);
  bool IsTriggerPending(std::string_view name) const;
  bool IsTriggerPending(std::int32_t id) const;

  // The current state's name (the default state, or the first listed, before any transition).
  const std::string& currentState() const;
  // Seconds of scaled time since the current state was entered.
  float currentStateTime() const { return stateTime_; }
  // Counts state entries, so a transition into the same state is visible too.
  std::uint64_t stateChanges() const { return stateChanges_; }

  // Takes at most one transition, then advances the state time by dt.
  void Evaluate(float dt);

  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  void SetStateMachine(std::vector<AnimatorState> states,
                       std::vector<AnimatorTransition> transitions, std::string defaultState = {});

  static void Reflect(content::TypeBuilder<Animator>& b);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Animation;
  struct Trigger {
    std::int32_t id;
    bool pending;
  };
  // Resolves names to indices; called when the machine is set or first used.
  void Build();
  void ReturnToDefault();
  // The default state's index, else the first state's; -1 without states.
  int DefaultStateIndex() const;
  Trigger* FindTrigger(std::int32_t id);
  const Trigger* FindTrigger(std::int32_t id) const;

  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  std::string defaultState_;
  std::vector<std::string> triggers_;  // declared triggers besides those the transitions use

  struct Compiled {
    int from;  // -1: any state
    int to;
    std::size_t trigger;
  };
  std::vector<Compiled> compiled_;
  std::vector<Trigger> triggerState_;
  std::vector<std::int32_t> warned_;
  int current_ = -1;
  float stateTime_ = 0.0f;
  std::uint64_t stateChanges_ = 0;
  bool built_ = false;
  Animation* module_ = nullptr;
};

}  // namespace platform
