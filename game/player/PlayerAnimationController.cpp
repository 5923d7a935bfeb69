/*
 * Turns gameplay requests into animator triggers and remembers the last one fired. Accepted
 * requests go through Fire, which sets the trigger and the state together. The run and surf
 * methods compare that state first, because the movement handler repeats them every physics step;
 * idle, celebrate and death fire unconditionally. Initialize has to come first, since it supplies
 * the animator.
 */
#include "game/player/PlayerAnimationController.h"

namespace tarvo::Vantor::Gameplay {

const PlayerAnimationController::TriggerIds& PlayerAnimationController::Triggers() {
  // The initialisation is positional: the hashes must stay in the order of the TriggerIds fields,
  // where Death comes before SurfingUnbalanced.
  static const TriggerIds ids{platform::Animator::StringToHash("Idle"),
                              platform::Animator::StringToHash("Run"),
                              platform::Animator::StringToHash("Surf"),
                              platform::Animator::StringToHash("Celebrate"),
                              platform::Animator::StringToHash("Death"),
                              platform::Animator::StringToHash("SurfUnbalanced")};
  return ids;
}

void PlayerAnimationController::Initialize(platform::Animator& animator_) {
  animator = platform::Ref<platform::Animator>(animator_);
  state = Animations::Idle;
}

// The state records what was last requested, not what the animator is showing at the moment.
void PlayerAnimationController::Fire(std::int32_t trigger, Animations next) {
  animator->SetTrigger(trigger);
  state = next;
}

void PlayerAnimationController::PrepareForNewLevel() {
  Fire(Triggers().Idle, Animations::Idle);
}

void PlayerAnimationController::PlayerReachedLevelEnd() {
  Fire(Triggers().Celebrate, Animations::Celebrating);
}

void PlayerAnimationController::PlayRunAnimation() {
  if (state == Animations::Running) return;
  // A surf trigger still pending would take the character off the run again.
  animator->ResetTrigger(Triggers().SurfingUnbalanced);
  animator->ResetTrigger(Triggers().Surf);
  Fire(Triggers().Running, Animations::Running);
}

void PlayerAnimationController::PlaySurfAnimation(bool turning) {
  if (turning) {
    PlaySurfUnbalancedAnimation();
    return;
  }
  if (state == Animations::Surfing) return;
  Fire(Triggers().Surf, Animations::Surfing);
}

void PlayerAnimationController::PlaySurfUnbalancedAnimation() {
  if (state == Animations::SurfingUnbalanced) return;
  Fire(Triggers().SurfingUnbalanced, Animations::SurfingUnbalanced);
}

void PlayerAnimationController::PlayerFailed() {
  Fire(Triggers().Death, Animations::Death);
}

void PlayerAnimationController::CleanUp() {
  Fire(Triggers().Idle, Animations::Idle);
}

}  // namespace tarvo::Vantor::Gameplay
