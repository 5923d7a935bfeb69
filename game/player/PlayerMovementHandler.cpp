/*
 * Carries the player along a spline by distance travelled instead of by physics forces.
 * PrepareForLevel places the body and leaves it standing, and the first tap sets it moving. Each
 * physics step then samples the track frame, advances the distance and writes the body's pose,
 * while Update separately eases the model's height. Drags and height changes only alter stored
 * numbers, which the next step or frame picks up. Initialize has to come before PrepareForLevel,
 * because placing the player already uses the root and the body.
 */
#include "game/player/PlayerMovementHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "game/gameplay/GameplayEvents.h"
#include "game/player/PlayerAnimationController.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

void PlayerMovementHandler::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  // A speed of 0 or less never reaches the level's end.
  b.Field("movementSpeed", &Settings::movementSpeed).Positive();
  b.Field("riseAndFallSmoothing", &Settings::riseAndFallSmoothing);
  b.Field("movementSpeedAttackZone", &Settings::movementSpeedAttackZone).Positive();
  b.Field("dragMultiplierNoRocket", &Settings::dragMultiplierNoRocket);
  b.Field("dragMultiplierWithRocket", &Settings::dragMultiplierWithRocket);
}

PlayerMovementHandler::~PlayerMovementHandler() {
  // The player can go (its scene unloaded) while the event hub lives on.
  if (subscribed)
    GameplayEvents::OnAttackPhaseUpdated.Unsubscribe(this,
                                                     &PlayerMovementHandler::OnAttackPhaseUpdated);
}

void PlayerMovementHandler::Initialize(const Settings& settings_, platform::Rigidbody& rigidbody_,
                                       platform::Transform& root_,
                                       platform::Transform& playerModel_,
                                       PlayerAnimationController& playerAnimationController_,
                                       std::function<void()> onReachedLevelEnd_) {
  settings = settings_;
  rigidbody = platform::Ref<platform::Rigidbody>(rigidbody_);
  root = platform::Ref<platform::Transform>(root_);
  playerModel = platform::Ref<platform::Transform>(playerModel_);
  // Kept as a plain pointer, so the controller must outlive every later tap and physics step.
  playerAnimationController = &playerAnimationController_;
  onReachedLevelEnd = std::move(onReachedLevelEnd_);
  inAttackPhase = false;
  // Initialize may run again with new references; the flag keeps a second call from subscribing
  // twice, and tells the destructor whether there is anything to undo.
  if (!subscribed) {
    GameplayEvents::OnAttackPhaseUpdated.Subscribe(this,
                                                   &PlayerMovementHandler::OnAttackPhaseUpdated);
    subscribed = true;
  }
}

void PlayerMovementHandler::OnAttackPhaseUpdated(bool inAttackPhase_) {
  inAttackPhase = inAttackPhase_;
}

// Resolves the reference on every call, so an unset track ends in an exception here and not in a
// null dereference at the caller.
BezierSpline& PlayerMovementHandler::RequireSpline() const {
  BezierSpline* s = spline.Get();
  if (s == nullptr) throw std::runtime_error("the player has no track: the level sets no spline");
  return *s;
}

void PlayerMovementHandler::PrepareForLevel(BezierSpline& spline_, float startingDistance,
                                            float distanceToEnd_) {
  // Must be stored first: UpdatePlayerPosition looks its point up on this spline.
  spline = platform::Ref<BezierSpline>(spline_);
  UpdatePlayerPosition(startingDistance);
  ToggleMovement(false);
  elapsedDistance = startingDistance;
  distanceToEnd = distanceToEnd_;
  lateralShift = 0.0f;
  currentHeight = targetHeight = BASE_MODEL_HEIGHT;
  isFirstInput = true;
  preparedForLevel = true;
}

// Leaves elapsedDistance alone, so during a ride the next physics step puts the body back at the
// travelled distance; PrepareForLevel sets both.
void PlayerMovementHandler::UpdatePlayerPosition(float distance) {
  const glm::vec3 point = RequireSpline().GetPointAtDistance(distance);
  root->SetPosition(point);
  rigidbody->SetPosition(point);
}

void PlayerMovementHandler::ToggleMovement(bool state) {
  canMove = state;
  rigidbody->SetKinematic(!state);
  rigidbody->SetVelocity(glm::vec3(0.0f));
}

// Only the target moves here. The surf animation and the rocket drag gain switch on it at once,
// while currentHeight follows gradually in Update.
void PlayerMovementHandler::UpdatePlayerHeight(float length) {
  targetHeight += length;
}

void PlayerMovementHandler::UpdateRocketToFollow(platform::Transform* transform) {
  rocketToFollow = platform::Ref<platform::Transform>(transform);
}

void PlayerMovementHandler::Update() {
  HandleModelPosition();
}

void PlayerMovementHandler::FixedUpdate() {
  // Also runs while the player stands, so Position, Forward and Upwards are current before the
  // first tap.
  if (preparedForLevel) {
    BezierSpline& s = RequireSpline();
    position = s.GetPointAtDistance(elapsedDistance);
    forward = s.GetTangentsAtDistance(elapsedDistance);
    upwards = s.GetStandardNormalAtDistance(elapsedDistance);
  }
  if (!canMove) return;
  HandleSplineMovement();
  // The step that reaches the end has fired "Celebrate"; a run or surf trigger after it would
  // take its place.
  if (canMove) UpdatePlayerAnimation();
}

void PlayerMovementHandler::HandleSplineMovement() {
  rigidbody->SetRotation(platform::math::LookRotation(forward, upwards));
  const float speed = inAttackPhase ? settings.MovementSpeedAttackZone() : settings.MovementSpeed();
  elapsedDistance += speed * platform::Time::DeltaTime();
  // The point is the one from before this step's advance; the radial is looked up afresh.
  rigidbody->SetPosition(position + lateralShift * Radial());
  BezierSpline& s = RequireSpline();
  // With a length of 100 and a distanceToEnd of 10 the ride ends on the first step at or past 90.
  // The callback comes last, so whatever it sets up is not overwritten by the stop.
  if (elapsedDistance >= s.Length() - distanceToEnd) {
    canMove = false;
    ToggleMovement(false);
    if (onReachedLevelEnd) onReachedLevelEnd();
  }
}

void PlayerMovementHandler::HandleModelPosition() {
  // modelHeightRefVelocity carries the smoothing speed between frames. The smoothing runs even
  // when no rocket is followed and the model sits at its base height.
  currentHeight = platform::math::SmoothDamp(
      currentHeight, targetHeight, modelHeightRefVelocity, settings.RiseAndFallSmoothing(),
      std::numeric_limits<float>::infinity(), platform::Time::DeltaTime());
  platform::Transform* model = playerModel.Get();
  if (model == nullptr) return;
  platform::Transform* follow = rocketToFollow.Get();
  if (follow == nullptr) {
    model->SetLocalPosition(glm::vec3(0.0f, BASE_MODEL_HEIGHT, 0.0f));
    return;
  }
  const glm::vec3 followed = follow->position();
  // Only x and z come from the rocket; with the body at y 3 and a currentHeight of 1.5 the model
  // stands at 4.5.
  model->SetPosition(glm::vec3(followed.x, rigidbody->position().y + currentHeight, followed.z));
}

void PlayerMovementHandler::UpdatePlayerAnimation() {
  if (targetHeight > BASE_MODEL_HEIGHT)
    playerAnimationController->PlaySurfAnimation(IsPlayerTurning());
  else
    playerAnimationController->PlayRunAnimation();
}

glm::vec3 PlayerMovementHandler::Radial() {
  return RequireSpline().GetStandardRadialAtDistance(elapsedDistance);
}

// Judged from the sideways direction: (1, 0, 0) is straight, (0.71, 0, 0.71) is turning. A
// strongly banked track such as (0.9, 0.43, 0) also counts as turning, since neither horizontal
// component passes the high tolerance.
bool PlayerMovementHandler::IsPlayerTurning() {
  const float ax = std::abs(Radial().x);
  const float az = std::abs(Radial().z);
  const bool alongX = ax > AXIS_TOLERANCE_HIGH && az <= AXIS_TOLERANCE_LOW;
  const bool alongZ = az > AXIS_TOLERANCE_HIGH && ax <= AXIS_TOLERANCE_LOW;
  return !(alongX || alongZ);
}

void PlayerMovementHandler::HandleTap() {
  // Armed only by PrepareForLevel, so a tap after the level's end cannot restart the ride.
  if (!isFirstInput) return;
  ToggleMovement(true);
  isFirstInput = false;
  playerAnimationController->PlayRunAnimation();
}

void PlayerMovementHandler::HandleDrag(float signedX) {
  if (std::isnan(signedX)) return;
  const float gain = targetHeight > BASE_MODEL_HEIGHT ? settings.DragMultiplierWithRocket()
                                                      : settings.DragMultiplierNoRocket();
  // A positive swipe lowers the shift. From 1.5 with gain 2, a swipe of -0.5 gives 2.5, which is
  // held at 1.9.
  lateralShift = std::clamp(lateralShift - gain * signedX, -LATERAL_LIMIT, LATERAL_LIMIT);
}

// Drops the rocket and the height but keeps the event subscription, which lasts until destruction.
void PlayerMovementHandler::CleanUp() {
  currentHeight = targetHeight = BASE_MODEL_HEIGHT;
  if (platform::Transform* model = playerModel.Get())
    model->SetLocalPosition(glm::vec3(0.0f, BASE_MODEL_HEIGHT, 0.0f));
  rocketToFollow.Reset();
  preparedForLevel = false;
}

}  // namespace tarvo::Vantor::Gameplay
