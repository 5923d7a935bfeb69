#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "game/cameras/CameraSystemSettings.h"
#include "game/gameplay/ICameraTrackable.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/tween/Tweens.h"

namespace tarvo::Vantor::Gameplay {

// The camera rig of the main scene. From level creation to level destruction it follows the
// current player's point on the track every physics step: the rig root's world position closes
// on it axis by axis (critically damped), the rotation base turns into the track's frame. The
// camera's local offset steps along y and z with the rocket stack, in tweens. At level
// destruction the rig goes back to where it started.
class CameraTrackingSystem final : public platform::Component {
 public:
  // Speed limit of the per-axis smoothing, world units per second.
  static constexpr float MAX_FOLLOW_SPEED = 100.0f;

  CameraTrackingSystem();
  ~CameraTrackingSystem() override;

  void LevelCreated(int levelIndex);
  // Rig root back at its starting position, rotation base at identity, camera at its base
  // offset (any offset tween stopped where it was), following off.
  void OnLevelDestroying(int levelIndex);
  // At every multiple of the interval: tweens the camera's local position to the base offset
  // plus one (y, z) step per interval, stopping a running offset tween where it is.
  void OnStackedRocketCountUpdated(int rocketCount);
  // One follow step of dt seconds (the physics step when the engine calls it).
  void UpdateFollow(float dt);

  bool CanFollow() const { return canFollow; }
  // The camera's local position when the rig was created.
  const glm::vec3& MainCamOffset() const { return mainCamOffset; }
  // The rig root's world position when the rig was created.
  const glm::vec3& XFormStartingPosition() const { return xFormStartingPosition; }
  const platform::TweenHandle& PlayerCamPosTweener() const { return playerCamPosTweener; }

  static void Reflect(platform::content::TypeBuilder<CameraTrackingSystem>& b);

  // Scene references set in the editor.
  std::shared_ptr<CameraSystemSettings> settings;
  // The camera; its local position is the offset the rocket stack changes.
  platform::Ref<platform::Transform> mainCam;
  // The rig root; its world position follows the target.
  platform::Ref<platform::Transform> xform;
  // Its world rotation turns toward the target's frame.
  platform::Ref<platform::Transform> cameraRotationBase;

 protected:
  // Takes the current player (made if it does not exist) as the target, and the starting pose;
  // an InvalidCastError when the player cannot be tracked.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void StopOffsetTween();

  glm::vec3 mainCamOffset{0.0f};
  const ICameraTrackable* followTarget = nullptr;
  // Keeps followTarget from being read after the player is gone.
  platform::Ref<platform::Component> followTargetComponent;
  float xVelocity = 0.0f;
  float yVelocity = 0.0f;
  float zVelocity = 0.0f;
  glm::vec3 xFormStartingPosition{0.0f};
  bool canFollow = false;
  platform::TweenHandle playerCamPosTweener;
};

}  // namespace tarvo::Vantor::Gameplay
