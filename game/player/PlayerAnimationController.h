#pragma once

#include <cstdint>

#include "platform/animation/Animator.h"
#include "platform/core/Ref.h"

namespace tarvo::Vantor::Gameplay {

// Fires the character's animator triggers and drops repeated run and surf requests.
class PlayerAnimationController {
 public:
  enum class Animations {
    Idle = 0,
    Running = 1,
    Surfing = 2,
    SurfingUnbalanced = 3,
    Celebrating = 4,
    Death = 5
  };

  // Trigger identifiers of the animator, computed once per process.
  struct TriggerIds {
    std::int32_t Idle;
    std::int32_t Running;
    std::int32_t Surf;
    std::int32_t Celebrate;
    std::int32_t Death;
    std::int32_t SurfingUnbalanced;
  };
  static const TriggerIds& Triggers();

  void Initialize(platform::Animator& animator);
  void PrepareForNewLevel();
  void PlayerReachedLevelEnd();
  void PlayRunAnimation();
  // Turning plays the unbalanced surf instead.
  void PlaySurfAnimation(bool turning);
  void PlaySurfUnbalancedAnimation();
  void PlayerFailed();
  void CleanUp();

  Animations State() const { return state; }

 private:
  void Fire(std::int32_t trigger, Animations next);

  platform::Ref<platform::Animator> animator;
  Animations state = Animations::Idle;
};

}  // namespace tarvo::Vantor::Gameplay
