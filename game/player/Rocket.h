#pragma once

#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "game/gameplay/ICollectible.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tweens.h"

namespace tarvo::Vantor::Gameplay {

// A rocket on the track: collected into the player's stack, launched at obstacles in attack
// zones, and gone after one hit or its flight time.
class Rocket : public platform::Component, public ICollectible {
 public:
  class Settings {
   public:
    Settings() = default;
    Settings(float placeDuration, float launchSpeed, glm::vec3 rotationDirection,
             float rotationSpeed, float height)
        : placeDuration(placeDuration),
          launchSpeed(launchSpeed),
          rotationDirection(rotationDirection),
          rotationSpeed(rotationSpeed),
          height(height) {}

    std::int32_t DamageAmount() const { return damageAmount; }
    // Seconds of the tween into a stack slot.
    float PlaceDuration() const { return placeDuration; }
    // World units per second.
    float LaunchSpeed() const { return launchSpeed; }
    // Seconds of flight (scaled frame time) before the rocket removes itself.
    float FlyDuration() const { return flyDuration; }
    // World units one rocket adds to the stack.
    float Height() const { return height; }
    // Local axis of the model's spin in flight.
    const glm::vec3& RotationDirection() const { return rotationDirection; }
    // Degrees per second.
    float RotationSpeed() const { return rotationSpeed; }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    std::int32_t damageAmount = 1;
    float placeDuration = 0.0f;
    float launchSpeed = 0.0f;
    float flyDuration = 2.0f;
    glm::vec3 rotationDirection{0.0f};
    float rotationSpeed = 0.0f;
    float height = 0.0f;
  };

  enum class State { Uncollected = 0, Collected = 1, Flying = 2, Killed = 3 };

  // Seconds during which a flying rocket passes through everything but its target.
  static constexpr float TARGET_LOCK_DURATION = 0.3f;

  // Called when a stacked rocket brushes an obstacle; it must not destroy the rocket.
  using HitCallback = std::function<void(Rocket&)>;

  Gameplay::CollectibleClass CollectibleClass() const override {
    return Gameplay::CollectibleClass::Rocket;
  }

  void Initialize(const Settings& settings);
  void SetCollected(HitCallback onHitObstacle);
  // Tweens into place under the current parent over placeDuration, turning upright.
  void MoveToLocalPosition(const glm::vec3& localPosition);
  // Flies straight at `obstacleHitPosition` (world space); `targetID` is the instance id of the
  // target's scene object.
  void LaunchInDirection(const glm::vec3& obstacleHitPosition, std::int32_t targetID);
  // Ends the rocket: its scene object is destroyed at the end of the frame.
  void Kill();

  State GetState() const { return state; }
  std::int32_t TargetID() const { return targetID; }
  // Seconds of scaled frame time since the launch.
  float FlyTimeElapsed() const { return flyTimeElapsed; }
  const Settings& GetSettings() const { return settings; }
  platform::Rigidbody* Body() const { return rb.Get(); }

  void OnTriggerEnter(platform::Collider& other) override;

  static void Reflect(platform::content::TypeBuilder<Rocket>& b);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void HitObstacle(platform::Collider& other, bool fromStack);
  void StopTweens();

  platform::Ref<platform::Collider> collectionCollider;
  platform::Ref<platform::Collider> hitCollider;
  platform::Ref<platform::Transform> rocketModel;
  platform::Ref<platform::GameObject> collectedParticle;
  platform::Ref<platform::GameObject> launchedParticle;
  Settings settings;
  platform::Ref<platform::Rigidbody> rb;
  State state = State::Uncollected;
  float flyTimeElapsed = 0.0f;
  std::int32_t targetID = -1;
  HitCallback onHitObstacle;
  platform::TweenHandle moveTween;
  platform::TweenHandle rotationTween;
};

}  // namespace tarvo::Vantor::Gameplay
