/*
 * Turns level and gameplay events into analytics events and starts the Amplitude and Facebook
 * services. While enabled, the component is subscribed to those events and to the completion of
 * ATT initialization, which triggers both service set-ups. Counters collect numbers during play,
 * and LevelResulted sends and clears them. The amplitude pointer doubles as the ready flag: while
 * it is null, events are still counted but nothing is sent.
 */
#include "game/analytics/Analytics.h"

#include <cstdlib>

#include "commons/levels/LevelEvents.h"
#include "game/consent/ContextScreenManager.h"
#include "game/gameplay/GameplayEvents.h"
#include "platform/content/TypeBuilder.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeClient.h"
#include "platform/services/FacebookSdk.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Analytic {

using Commons::Levels::LevelEvents;
using Gameplay::ContextScreenManager;
using Gameplay::GameplayEvents;

void Analytics::Reflect(platform::content::TypeBuilder<Analytics>& b) {
  b.Field("amplitudeApiKey", &Analytics::amplitudeApiKey);
  b.Field("endpoint", &Analytics::endpoint);
}

Analytics::Analytics() = default;
Analytics::~Analytics() = default;

void Analytics::OnEnable() {
  // Each subscription here has its match in OnDisable. Add or remove them in pairs, or an event
  // could reach a component that is disabled or gone.
  ContextScreenManager::OnATTInitializationCompleted.Subscribe(
      this, &Analytics::OnATTInitializationCompleted);
  LevelEvents::OnLevelStarted.Subscribe(this, &Analytics::LevelStarted);
  LevelEvents::OnLevelResulted.Subscribe(this, &Analytics::LevelResulted);
  GameplayEvents::OnRocketCollected.Subscribe(this, &Analytics::OnRocketCollected);
  GameplayEvents::OnObstacleDestroyed.Subscribe(this, &Analytics::OnObstacleDestroyed);
  GameplayEvents::OnStackedRocketCountUpdated.Subscribe(this,
                                                        &Analytics::OnStackedRocketCountUpdated);
}

void Analytics::OnDisable() {
  ContextScreenManager::OnATTInitializationCompleted.Unsubscribe(
      this, &Analytics::OnATTInitializationCompleted);
  LevelEvents::OnLevelStarted.Unsubscribe(this, &Analytics::LevelStarted);
  LevelEvents::OnLevelResulted.Unsubscribe(this, &Analytics::LevelResulted);
  GameplayEvents::OnRocketCollected.Unsubscribe(this, &Analytics::OnRocketCollected);
  GameplayEvents::OnObstacleDestroyed.Unsubscribe(this, &Analytics::OnObstacleDestroyed);
  GameplayEvents::OnStackedRocketCountUpdated.Unsubscribe(this,
                                                          &Analytics::OnStackedRocketCountUpdated);
}

void Analytics::OnApplicationPause(bool paused) {
  if (amplitude != nullptr) amplitude->OnApplicationPause(paused);
}

// The client is a shared instance, so it is shut down but not deleted. Clearing the pointer turns
// later Log and pause calls into no-ops.
void Analytics::OnDestroy() {
  if (amplitude != nullptr) amplitude->Shutdown();
  amplitude = nullptr;
}

std::string Analytics::ApiKey() const {
  // The environment variable wins over the reflected field whenever it is set, even to an empty
  // string.
  if (const char* key = std::getenv(kApiKeyEnvironmentVariable)) return key;
  return amplitudeApiKey;
}

void Analytics::OnATTInitializationCompleted() {
  InitializeAmplitude();
  InitializeFacebook();
}

void Analytics::InitializeAmplitude() {
  // From here on Log passes events to the client. The session and server settings below come
  // before Init so that they are in place when it starts.
  amplitude = &platform::AmplitudeClient::Instance();
  amplitude->SetLogging(false);
  amplitude->TrackSessionEvents(true);
  CheckATTForAmplitude();
  amplitude->SetServerUrl(platform::AmplitudeClient::ResolveEndpoint(endpoint));
  amplitude->Init(ApiKey());
}

// Logs a line and returns true on every call; InitializeAmplitude ignores the result.
bool Analytics::CheckATTForAmplitude() {
  platform::log::Info("[AmplitudeProvider] Incompatible platform.");
  return true;
}

void Analytics::InitializeFacebook() {
  platform::FacebookSdk& sdk = platform::FacebookSdk::Instance();
  // The SDK instance is shared and may already be running, in which case only the activation is
  // repeated.
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
    return;
  }
  // The callbacks may run after this component is destroyed. The Ref captured beside the raw
  // pointer reveals that, so check it before touching any member.
  sdk.Init(
      [this, self = platform::Ref<Analytics>(this)] {
        if (self.Get() != nullptr) InitCallback();
      },
      [this, self = platform::Ref<Analytics>(this)](bool isGameShown) {
        if (self.Get() != nullptr) OnHideUnity(isGameShown);
      });
}

void Analytics::InitCallback() {
  platform::FacebookSdk& sdk = platform::FacebookSdk::Instance();
  if (const auto& token = sdk.CurrentAccessToken())
    platform::log::Info("[FacebookProvider] Access token: {}", token->Describe());
  // Being called back does not prove success, so the SDK's state is asked before it is used.
  if (!sdk.IsInitialized()) {
    platform::log::Info("Failed to Initialize the Facebook SDK");
    return;
  }
  sdk.SetAdvertiserIdCollectionEnabled(true);
  sdk.ActivateApp();
}

// Hiding the game freezes scaled time. Showing it sets the scale to 1, not to the value it had
// before.
void Analytics::OnHideUnity(bool isGameShown) {
  if (isGameShown) {
    platform::FacebookSdk& sdk = platform::FacebookSdk::Instance();
    if (sdk.IsInitialized()) sdk.SetAdvertiserIdCollectionEnabled(true);
    platform::Time::SetTimeScale(1.0f);
  } else {
    platform::Time::SetTimeScale(0.0f);
  }
}

// Events logged before set-up are dropped, not queued. This overload sends counts as integers, the
// other sends text.
void Analytics::Log(const char* eventType, const std::string& key, std::int64_t value) {
  if (amplitude == nullptr) return;
  amplitude->LogEvent(eventType, platform::AmplitudeProperties{{key, value}});
}

void Analytics::Log(const char* eventType, const std::string& key, std::string value) {
  if (amplitude == nullptr) return;
  amplitude->LogEvent(eventType, platform::AmplitudeProperties{{key, std::move(value)}});
}

void Analytics::LevelStarted(int level) {
  // Levels count from 0 in code and from 1 in reports: level 0 is sent as the text "1".
  Log(LevelStartedEvent, "Level", std::to_string(level + 1));
}

void Analytics::LevelResulted(int level, bool success) {
  Log(success ? LevelCompletedEvent : LevelFailedEvent, "Level", std::to_string(level + 1));
  Log(DestroyedObstacleCountEvent, "Obstacle_Count", std::int64_t{destroyedObstacleCount});
  Log(CollectedRocketCountEvent, "Rocket_Count", std::int64_t{collectedRocketCount});
  Log(RocketCountOnLevelEnd, "Rocket_Count_On_Level_End", std::int64_t{currentRocketCount});
  // Cleared only after the values are sent, and even if Log dropped them. LevelStarted does not
  // clear them, so whatever is counted after one result goes into the next.
  destroyedObstacleCount = 0;
  currentRocketCount = 0;
  collectedRocketCount = 0;
}

void Analytics::OnObstacleDestroyed() {
  ++destroyedObstacleCount;
}

void Analytics::OnRocketCollected() {
  ++collectedRocketCount;
}

// Replaces the value instead of adding, since the event carries a total: updates of 4, 7 and 5
// leave 5 to be reported.
void Analytics::OnStackedRocketCountUpdated(int rocketCount) {
  currentRocketCount = rocketCount;
}

}  // namespace tarvo::Vantor::Analytic
