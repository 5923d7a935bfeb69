#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "commons/player/PlayerEntity.h"
#include "game/gameplay/ICameraTrackable.h"
#include "game/gameplay/ICollectible.h"
#include "game/player/ISwipeInputHandler.h"
#include "game/player/PlayerAnimationController.h"
#include "game/player/PlayerMovementHandler.h"
#include "game/player/PlayerRocketStackController.h"
#include "game/player/Rocket.h"
#include "platform/animation/Animator.h"
#include "platform/animation/DampedTransform.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay {

// The game's player: rides the track, steers by swipes, stacks and launches rockets, and
// completes or fails each level exactly once. Reached as PlayerEntity::Current().
class VantorPlayerEntity : public Commons::Player::PlayerEntity,
                           public ISwipeInputHandler,
                           public ICollectionHandler,
                           public ICameraTrackable {
 public:
  class Settings {
   public:
    Settings() = default;
    Settings(PlayerMovementHandler::Settings movementSettings, Rocket::Settings rocketSettings,
             PlayerRocketStackController::Settings rocketControllerSettings)
        : movementSettings(movementSettings),
          rocketSettings(rocketSettings),
          rocketControllerSettings(rocketControllerSettings) {}

    const PlayerMovementHandler::Settings& MovementSettings() const { return movementSettings; }
    // Shared by every collected rocket.
    const Rocket::Settings& RocketSettings() const { return rocketSettings; }
    const PlayerRocketStackController::Settings& RocketControllerSettings() const {
      return rocketControllerSettings;
    }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    PlayerMovementHandler::Settings movementSettings;
    Rocket::Settings rocketSettings;
    PlayerRocketStackController::Settings rocketControllerSettings;
  };

  VantorPlayerEntity();
  ~VantorPlayerEntity() override;

  // Throws std::invalid_argument naming the first editor reference that is not set.
  void Initialize() override;
  void PrepareForLevel(const glm::vec3& startingPosition, const glm::quat& startingRotation,
                       const std::string& levelSceneName) override;
  void PrepareForLevelDestruction() override;

  // A phase changer was passed: into or out of the attack zone.
  void EnteredPhaseChanger();
  // An obstacle touched the player's obstacle collider: fails the level unless it has ended.
  void CollidedWithObstacle();
  // The movement handler's level-end callback: completes the level unless it has ended.
  void ReachedLevelEnd();
  // Throws std::out_of_range for any class but Rocket.
  void CollectMe(ICollectible& collectible) override;

  // Swipe input: the first touch of a level starts the ride; drags steer.
  void HandleDragStart(const glm::vec2& screenPosition) override;
  void HandleDrag(float deltaX) override;
  void HandleDragStop(const glm::vec2& screenPosition) override;
  void HandleInputDeactivated() override;

  // The track point, tangent and normal at the travelled distance (no sideways offset).
  glm::vec3 Position() const override;
  glm::vec3 Forward() const override;
  glm::vec3 Upwards() const override;

  bool LevelEnded() const { return levelEnded; }
  PlayerMovementHandler& MovementHandler() const { return *movementHandler; }
  PlayerAnimationController& AnimationController() const { return *animationController; }
  PlayerRocketStackController& RocketStackController() const { return *rocketStackController; }
  const Settings& GetSettings() const { return settings; }
  platform::Transform* CameraFollowTarget() const { return cameraFollowTarget.Get(); }

  static void Reflect(platform::content::TypeBuilder<VantorPlayerEntity>& b);

 protected:
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  Settings settings;
  platform::Ref<platform::Transform> rootModel;
  platform::Ref<platform::Transform> rocketParent;
  platform::Ref<platform::Transform> obstacleDetectorOrigin;
  platform::Ref<platform::Animator> animator;
  platform::Ref<platform::Transform> cameraFollowTarget;
  std::vector<platform::Ref<platform::Transform>> resourceParents;
  std::vector<platform::Ref<platform::DampedTransform>> dampedTransforms;
  platform::Ref<platform::Rigidbody> rb;
  std::unique_ptr<PlayerMovementHandler> movementHandler;
  std::unique_ptr<PlayerAnimationController> animationController;
  std::unique_ptr<PlayerRocketStackController> rocketStackController;
  bool levelEnded = false;
};

}  // namespace tarvo::Vantor::Gameplay
