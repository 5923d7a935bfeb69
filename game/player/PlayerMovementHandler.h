#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay {

class PlayerAnimationController;

// Moves the player along the level's track every physics step, steers it sideways within its
// band, lifts the model with the rocket stack, ends the ride near the track's end and chooses
// the run or surf animation. Owned by the player entity, which drives it.
class PlayerMovementHandler {
 public:
  class Settings {
   public:
    Settings() = default;
    Settings(float movementSpeed, float movementSpeedAttackZone)
        : movementSpeed(movementSpeed), movementSpeedAttackZone(movementSpeedAttackZone) {}

    // Track distance units per second outside attack zones.
    float MovementSpeed() const { return movementSpeed; }
    // Seconds of smoothing of the model height.
    float RiseAndFallSmoothing() const { return riseAndFallSmoothing; }
    // Track distance units per second inside an attack zone.
    float MovementSpeedAttackZone() const { return movementSpeedAttackZone; }
    // Sideways gain per unit of swipe while no rocket lifts the player.
    float DragMultiplierNoRocket() const { return dragMultiplierNoRocket; }
    float DragMultiplierWithRocket() const { return dragMultiplierWithRocket; }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    float movementSpeed = 0.0f;
    float riseAndFallSmoothing = 0.25f;
    float movementSpeedAttackZone = 0.0f;
    float dragMultiplierNoRocket = 1.0f;
    float dragMultiplierWithRocket = 2.0f;
  };

  // The model's local height without rockets, and the largest sideways shift from the track's
  // centre line, both in world units.
  static constexpr float BASE_MODEL_HEIGHT = 0.5f;
  static constexpr float LATERAL_LIMIT = 1.9f;
  // Absolute components of the track direction: above HIGH on one horizontal axis and at most
  // LOW on the other counts as straight along that axis (not turning).
  static constexpr float AXIS_TOLERANCE_HIGH = 0.95f;
  static constexpr float AXIS_TOLERANCE_LOW = 0.05f;

  PlayerMovementHandler() = default;
  ~PlayerMovementHandler();
  PlayerMovementHandler(const PlayerMovementHandler&) = delete;
  PlayerMovementHandler& operator=(const PlayerMovementHandler&) = delete;

  // Subscribes to the attack-phase event until this handler is destroyed.
  void Initialize(const Settings& settings, platform::Rigidbody& rigidbody,
                  platform::Transform& root, platform::Transform& playerModel,
                  PlayerAnimationController& playerAnimationController,
                  std::function<void()> onReachedLevelEnd);
  void OnAttackPhaseUpdated(bool inAttackPhase);
  // Puts the player on `spline` at `startingDistance`, standing until the first touch.
  // Distances are in track units from the spline's start.
  void PrepareForLevel(BezierSpline& spline, float startingDistance, float distanceToEnd);
  // Puts the root and the body on the track point at `distance` (track units from the
  // spline's start); a teleport, no sweep.
  void UpdatePlayerPosition(float distance);
  // False makes the body kinematic, true dynamic; the velocity is zeroed either way.
  void ToggleMovement(bool state);
  // Adds `length` (world units, may be negative) to the height the model heads for.
  void UpdatePlayerHeight(float length);
  // The transform whose horizontal position the model copies; nullptr for none.
  void UpdateRocketToFollow(platform::Transform* transform);

  // Every frame: the model's height and position.
  void Update();
  // Every physics step: the track frame, then the ride and the animation choice.
  void FixedUpdate();

  void HandleTap();
  // signedX is one drag event's horizontal swipe, in [-1, 1]; a NaN is ignored, since the band
  // cannot clamp it and it would leave the rider nowhere.
  void HandleDrag(float signedX);
  void HandleTapRelease() {}

  bool IsPlayerSurfing() const { return targetHeight > BASE_MODEL_HEIGHT; }
  bool IsPlayerTurning();
  void CleanUp();

  // Track point, tangent and normal at the travelled distance, refreshed every physics step.
  const glm::vec3& Upwards() const { return upwards; }
  void SetUpwards(const glm::vec3& value) { upwards = value; }
  const glm::vec3& Forward() const { return forward; }
  void SetForward(const glm::vec3& value) { forward = value; }
  const glm::vec3& Position() const { return position; }
  void SetPosition(const glm::vec3& value) { position = value; }
  // The track's sideways direction at the travelled distance, looked up on every read.
  glm::vec3 Radial();

  float ElapsedDistance() const { return elapsedDistance; }
  // Sideways offset in multiples of the track's radial direction, within the band.
  float LateralShift() const { return lateralShift; }
  float CurrentHeight() const { return currentHeight; }
  float TargetHeight() const { return targetHeight; }
  bool CanMove() const { return canMove; }
  bool InAttackPhase() const { return inAttackPhase; }
  bool PreparedForLevel() const { return preparedForLevel; }
  platform::Transform* RocketToFollow() const { return rocketToFollow.Get(); }
  const Settings& GetSettings() const { return settings; }

 private:
  void HandleSplineMovement();
  void HandleModelPosition();
  void UpdatePlayerAnimation();
  BezierSpline& RequireSpline() const;

  Settings settings;
  platform::Ref<platform::Transform> root;
  platform::Ref<platform::Transform> playerModel;
  platform::Ref<platform::Rigidbody> rigidbody;
  platform::Ref<platform::Transform> rocketToFollow;
  PlayerAnimationController* playerAnimationController = nullptr;
  bool inAttackPhase = false;
  bool isFirstInput = false;
  bool preparedForLevel = false;
  bool canMove = false;
  bool subscribed = false;
  float modelHeightRefVelocity = 0.0f;
  float currentHeight = BASE_MODEL_HEIGHT;
  float targetHeight = BASE_MODEL_HEIGHT;
  float elapsedDistance = 0.0f;
  platform::Ref<BezierSpline> spline;
  float lateralShift = 0.0f;
  float distanceToEnd = 0.0f;
  std::function<void()> onReachedLevelEnd;
  glm::vec3 upwards{0.0f, 1.0f, 0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 position{0.0f};
};

}  // namespace tarvo::Vantor::Gameplay
