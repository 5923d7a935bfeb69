#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "game/player/ObstacleDetector.h"
#include "game/player/Rocket.h"
#include "platform/animation/DampedTransform.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace tarvo::Vantor::Gameplay {

class PlayerMovementHandler;

// The rockets stacked under the player: collection into the slots of the stack rig, and inside
// attack zones the launches at the obstacle ahead. Owned by the player entity, which calls
// Update every frame.
class PlayerRocketStackController {
 public:
  class Settings {
   public:
    Settings() = default;
    explicit Settings(ObstacleDetector::Settings obstacleDetectionSettings)
        : obstacleDetectionSettings(obstacleDetectionSettings) {}
    Settings(float rocketLaunchDelay, float endDampPosition,
             ObstacleDetector::Settings obstacleDetectionSettings)
        : rocketLaunchDelay(rocketLaunchDelay),
          endDampPosition(endDampPosition),
          obstacleDetectionSettings(obstacleDetectionSettings) {}

    // Seconds of scaled frame time between launches.
    float RocketLaunchDelay() const { return rocketLaunchDelay; }
    // Damp-position weight of the first stack joint; the others get less.
    float EndDampPosition() const { return endDampPosition; }
    const ObstacleDetector::Settings& ObstacleDetectionSettings() const {
      return obstacleDetectionSettings;
    }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    float rocketLaunchDelay = 0.3f;
    float endDampPosition = 0.5f;
    ObstacleDetector::Settings obstacleDetectionSettings;
  };

  static constexpr int SLOT_COUNT = 15;
  // Seconds past the launch delay that a repeat launch at the same obstacle waits for.
  static constexpr float TARGET_LOCK_DURATION = -0.5f;

  // Throws std::out_of_range when fewer than 15 damped transforms are given.
  void Initialize(const Settings& settings, const Rocket::Settings& rocketSettings,
                  platform::Transform& obstacleDetectorTransform, platform::Transform& rocketParent,
                  PlayerMovementHandler& playerMovementHandler,
                  const std::vector<platform::Ref<platform::Transform>>& resourceParents,
                  const std::vector<platform::Ref<platform::DampedTransform>>& dampedTransforms);
  void PrepareForLevel();
  // deltaTime: the frame step, seconds of scaled time.
  void Update(float deltaTime);
  void CollectRocket(Rocket& rocket);
  void LaunchOneRocket(std::int32_t targetID);
  void RemoveRocket(Rocket& rocket);
  void UpdateRocketPositions();
  void ChangePhase();
  void AdjustDampedTransforms();
  // Kills every stacked rocket and empties the stack, without a count event.
  void CleanUp();

  int StackedRocketCount() const { return static_cast<int>(rockets.size()); }
  // The stacked rocket at `index` (0 is the oldest), nullptr when gone.
  Rocket* StackedRocket(int index) const {
    return rockets.at(static_cast<std::size_t>(index)).Get();
  }
  bool InWarZone() const { return inWarZone; }
  // Seconds of scaled frame time until the next launch may happen.
  float RemainingTimeToLaunchRocket() const { return remainingTimeToLaunchRocket; }
  std::int32_t CurrentObstacleID() const { return currentObstacleID; }
  std::int32_t LastObstacleID() const { return lastObstacleID; }
  bool IsContainerAhead() const { return isContainerAhead; }

 private:
  bool Contains(const Rocket& rocket) const;

  Settings settings;
  PlayerMovementHandler* playerMovementHandler = nullptr;
  ObstacleDetector obstacleDetector;
  platform::Ref<platform::Transform> rocketParent;
  Rocket::Settings rocketSettings;
  std::vector<platform::Ref<Rocket>> rockets;
  float remainingTimeToLaunchRocket = 0.0f;
  bool inWarZone = false;
  std::vector<platform::Ref<platform::DampedTransform>> dampedTransforms;
  std::vector<platform::Ref<platform::Transform>> resourceParents;
  std::int32_t currentObstacleID = -1;
  glm::vec3 obstacleHitPosition{0.0f};
  bool isContainerAhead = false;
  std::int32_t lastObstacleID = 0;
};

}  // namespace tarvo::Vantor::Gameplay
