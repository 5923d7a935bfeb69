#pragma once

#include <cstdint>
#include <string>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {
class AmplitudeClient;
}

namespace tarvo::Vantor::Analytic {

// Reports each level's start and result, with the counts of what happened in it, to Amplitude,
// and registers app activations with the social SDK. Neither service starts before the
// tracking-consent step has completed; until then the component only counts.
class Analytics final : public platform::Component {
 public:
  static constexpr const char* LevelStartedEvent = "LEVEL_STARTED";
  static constexpr const char* LevelCompletedEvent = "LEVEL_COMPLETED";
  static constexpr const char* LevelFailedEvent = "LEVEL_FAILED";
  static constexpr const char* DestroyedObstacleCountEvent = "OBSTACLE_DESTROYED";
  static constexpr const char* CollectedRocketCountEvent = "ROCKET_COLLECTED";
  static constexpr const char* RocketCountOnLevelEnd = "ROCKET_COUNT_ON_LEVEL_END";
  // Overrides amplitudeApiKey when set.
  static constexpr const char* kApiKeyEnvironmentVariable = "VANTOR_AMPLITUDE_API_KEY";

  Analytics();
  ~Analytics() override;

  void OnATTInitializationCompleted();
  void InitializeAmplitude();
  void InitializeFacebook();
  // Off iOS: logs "[AmplitudeProvider] Incompatible platform." and yields true.
  bool CheckATTForAmplitude();
  // The social SDK ended its initialisation, successful or not.
  void InitCallback();
  // The social SDK's screens hid (false) or showed (true) the game: the time scale follows.
  void OnHideUnity(bool isGameShown);

  void LevelStarted(int level);
  void LevelResulted(int level, bool success);
  void OnRocketCollected();
  void OnObstacleDestroyed();
  void OnStackedRocketCountUpdated(int rocketCount);

  // The key the client is initialised with: the environment variable when set, else the field.
  std::string ApiKey() const;
  // The client, once the consent step completed; null before.
  platform::AmplitudeClient* Amplitude() const { return amplitude; }
  std::int32_t CurrentRocketCount() const { return currentRocketCount; }
  std::int32_t CollectedRocketCount() const { return collectedRocketCount; }
  std::int32_t DestroyedObstacleCount() const { return destroyedObstacleCount; }

  static void Reflect(platform::content::TypeBuilder<Analytics>& b);

  // The Amplitude project key, per deployment; empty disables sending.
  std::string amplitudeApiKey;
  // Where events go: "US" (Amplitude's default), "EU", or a URL; a command-line override wins.
  std::string endpoint = "US";

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  // The last flush of the client (at most 2 s) when the component goes with the game.
  void OnDestroy() override;

 private:
  void Log(const char* eventType, const std::string& key, std::int64_t value);
  void Log(const char* eventType, const std::string& key, std::string value);

  platform::AmplitudeClient* amplitude = nullptr;
  std::int32_t currentRocketCount = 0;
  std::int32_t collectedRocketCount = 0;
  std::int32_t destroyedObstacleCount = 0;
};

}  // namespace tarvo::Vantor::Analytic
