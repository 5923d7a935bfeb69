/*
 * Keeps the camera rig on the player. Each physics step moves the rig root and turns the rotation
 * base, while rocket count events tween the camera's local position, so the two motions write
 * different values. Awake records the target and the starting pose, which OnLevelDestroying
 * restores and the offset steps build on. canFollow opens the follow step at level creation and
 * closes it at destruction.
 */
#include "game/cameras/CameraTrackingSystem.h"

#include <algorithm>

#include "commons/init/Errors.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/gameplay/GameplayEvents.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

void CameraTrackingSystem::Reflect(platform::content::TypeBuilder<CameraTrackingSystem>& b) {
  // The rig follows and steps through all four from the first level on.
  b.Field("settings", &CameraTrackingSystem::settings).Required();
  b.Field("mainCam", &CameraTrackingSystem::mainCam).Required();
  b.Field("xform", &CameraTrackingSystem::xform).Required();
  b.Field("cameraRotationBase", &CameraTrackingSystem::cameraRotationBase).Required();
}

CameraTrackingSystem::CameraTrackingSystem() = default;
CameraTrackingSystem::~CameraTrackingSystem() = default;

void CameraTrackingSystem::Awake() {
  Commons::Player::IPlayerEntity* entity = Commons::Player::PlayerEntity::Current();
  // A cast from null gives null, so a missing player ends in the same error as one that cannot be
  // tracked.
  followTarget = dynamic_cast<const ICameraTrackable*>(entity);
  if (followTarget == nullptr)
    throw Commons::InvalidCastError(
        "CameraTrackingSystem on '" + gameObject().name() +
        "': the current player entity does not implement ICameraTrackable");
  // An entity that is not a component leaves this reference empty, and UpdateFollow then does
  // nothing.
  followTargetComponent =
      platform::Ref<platform::Component>(dynamic_cast<platform::Component*>(entity));
  // Read before the first follow step or offset tween, since both change these positions.
  xFormStartingPosition = xform->position();
  mainCamOffset = mainCam->localPosition();
}

void CameraTrackingSystem::OnEnable() {
  using Commons::Levels::LevelEvents;
  // Each subscription has its counterpart in OnDisable; add or remove them in pairs, or a disabled
  // rig goes on receiving events.
  LevelEvents::OnLevelCreated.Subscribe(this, &CameraTrackingSystem::LevelCreated);
  LevelEvents::OnLevelDestroying.Subscribe(this, &CameraTrackingSystem::OnLevelDestroying);
  GameplayEvents::OnStackedRocketCountUpdated.Subscribe(
      this, &CameraTrackingSystem::OnStackedRocketCountUpdated);
}

void CameraTrackingSystem::OnDisable() {
  using Commons::Levels::LevelEvents;
  LevelEvents::OnLevelCreated.Unsubscribe(this, &CameraTrackingSystem::LevelCreated);
  LevelEvents::OnLevelDestroying.Unsubscribe(this, &CameraTrackingSystem::OnLevelDestroying);
  GameplayEvents::OnStackedRocketCountUpdated.Unsubscribe(
      this, &CameraTrackingSystem::OnStackedRocketCountUpdated);
}

void CameraTrackingSystem::FixedUpdate() {
  if (canFollow) UpdateFollow(platform::Time::DeltaTime());
}

void CameraTrackingSystem::LevelCreated(int /*levelIndex*/) {
  canFollow = true;
}

void CameraTrackingSystem::UpdateFollow(float dt) {
  if (followTargetComponent.Get() == nullptr) return;
  const glm::vec3 current = xform->position();
  const glm::vec3 target = followTarget->Position();
  const glm::quat targetRotation =
      platform::math::LookRotation(followTarget->Forward(), followTarget->Upwards());
  // The share is speed times dt: speed 5 at a step of 0.02 s closes 0.1 of the remaining turn. The
  // clamp keeps a long step from turning past the target.
  cameraRotationBase->SetRotation(
      platform::math::Slerp(cameraRotationBase->rotation(), targetRotation,
                            std::clamp(settings->RotationSlerpSpeed() * dt, 0.0f, 1.0f)));
  // An axis that is not followed keeps its current coordinate. The velocity members carry the
  // smoothing's state from one step to the next, one per axis.
  glm::vec3 next = current;
  if (settings->FollowX())
    next.x = platform::math::SmoothDamp(current.x, target.x, xVelocity, settings->XSmoothTime(),
                                        MAX_FOLLOW_SPEED, dt);
  if (settings->FollowY())
    next.y = platform::math::SmoothDamp(current.y, target.y, yVelocity, settings->YSmoothTime(),
                                        MAX_FOLLOW_SPEED, dt);
  if (settings->FollowZ())
    next.z = platform::math::SmoothDamp(current.z, target.z, zVelocity, settings->ZSmoothTime(),
                                        MAX_FOLLOW_SPEED, dt);
  xform->SetPosition(next);
}

void CameraTrackingSystem::OnStackedRocketCountUpdated(int rocketCount) {
  // An interval below 1 is a settings fault; stepping at every rocket is the nearest sane reading.
  const int interval = std::max(settings->RocketCountIntervalToUpdateCameraOffset(), 1);
  // With an interval of 5, counts 5 and 10 give one and two steps and 7 changes nothing. A count
  // of 0 passes too and brings the camera back to its base offset.
  if (rocketCount % interval != 0) return;
  // Otherwise two tweens would write the camera's position at once.
  StopOffsetTween();
  const float steps = static_cast<float>(rocketCount / interval);
  // Built from the base offset, not from where the camera is now, so an interrupted tween leaves
  // no error behind.
  const glm::vec3 offset(mainCamOffset.x, mainCamOffset.y + settings->YPosToAdd() * steps,
                         mainCamOffset.z + settings->ZPosToAdd() * steps);
  playerCamPosTweener =
      platform::Tweens::Get().MoveLocal(*mainCam, offset, settings->CameraPositionTweenTime());
}

void CameraTrackingSystem::OnLevelDestroying(int /*levelIndex*/) {
  xform->SetPosition(xFormStartingPosition);
  cameraRotationBase->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Has to come before the position is set, or the running tween would pull the camera away again.
  StopOffsetTween();
  mainCam->SetLocalPosition(mainCamOffset);
  canFollow = false;
}

void CameraTrackingSystem::StopOffsetTween() {
  // Without a tween system there is nothing to stop, so the call is skipped.
  if (platform::Tweens* tweens = platform::Tweens::TryGet()) tweens->Stop(playerCamPosTweener);
}

}  // namespace tarvo::Vantor::Gameplay
