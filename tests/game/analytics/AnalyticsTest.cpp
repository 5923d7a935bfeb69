/*
 * Drives the Analytics component through the static level, gameplay and consent events and checks
 * what comes out at the Amplitude client and the Facebook SDK. A level event goes to the
 * component, from there to the client, and back through the client's OnEventLogged into the
 * fixture's logged list. Consent has to be completed before anything is reported, while the
 * counters run without it. The events and both service instances outlive a single test, so the
 * fixture resets them when it is destroyed.
 */
#include "game/analytics/Analytics.h"

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "commons/levels/LevelEvents.h"
#include "game/consent/ContextScreenManager.h"
#include "game/gameplay/GameplayEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeClient.h"
#include "platform/services/FacebookSdk.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Analytic::testing {
namespace {

using Commons::Levels::LevelEvents;
using Gameplay::ContextScreenManager;
using Gameplay::GameplayEvents;

// One logged event as the client saw it: its type and its one property in text form.
struct Logged {
  std::string type;
  std::string key;
  std::string value;  // texts quoted, numbers plain
  bool operator==(const Logged&) const = default;
};

// Lets a failed comparison print events as TYPE key=value; the test framework finds it because it
// stands in the namespace of Logged.
std::ostream& operator<<(std::ostream& out, const Logged& l) {
  return out << l.type << " " << l.key << "=" << l.value;
}

// An Analytics component on its own object, with every event the client stamps recorded. The key
// is empty, so nothing is sent.
class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    // A key in the environment wins over the component's field, so one set on the machine would
    // otherwise reach these tests.
    unsetenv(Analytics::kApiKeyEnvironmentVariable);
    engine.sceneManager().SetActiveScene(engine.sceneManager().CreateScene("Init"));
    // Subscribed before the component exists, so no event of its start is missed. The owner
    // pointer is what the destructor unsubscribes by.
    platform::AmplitudeClient::OnEventLogged.Subscribe(
        this, [this](const platform::AmplitudeLoggedEvent& e) {
          // The client's own session events are left out, so that the tests can compare the list
          // with the level and count events alone.
          if (e.eventType.starts_with("session_")) return;
          // Leaves only this handler on failure: the event is not recorded, and the test is marked
          // as failed.
          ASSERT_EQ(e.properties.size(), 1u);
          const auto& [key, value] = *e.properties.begin();
          std::string text;
          // The quotes keep the text "1" apart from the number 1. Level numbers are sent as text
          // and counts as integers, and a change of type has to show.
          if (const auto* s = std::get_if<std::string>(&value))
            text = "\"" + *s + "\"";
          else if (const auto* i = std::get_if<std::int64_t>(&value))
            text = std::to_string(*i);
          else
            text = "?";
          logged.push_back({std::string(e.eventType), key, text});
        });
    object = &engine.CreateGameObject("Analytics");
    analytics = &object->AddComponent<Analytics>();
  }
  // This body runs before the members are destroyed. The handler writes to logged, which is
  // destroyed before the engine, so it must be unsubscribed here and not left until the engine
  // shuts down.
  ~AnalyticsTest() override {
    platform::AmplitudeClient::OnEventLogged.UnsubscribeAll(this);
    platform::AmplitudeClient::ResetInstance();
    platform::FacebookSdk::ResetInstance();
    LevelEvents::ClearAll();
    GameplayEvents::ClearAll();
  }

  // Raises the event that ends the consent step directly, without showing a screen.
  void CompleteConsent() { ContextScreenManager::OnATTInitializationCompleted.Raise(); }

  platform::Engine engine;
  platform::GameObject* object = nullptr;
  Analytics* analytics = nullptr;
  std::vector<Logged> logged;
};

TEST_F(AnalyticsTest, AFailedLevelSendsTheResultAndTheCountsInOrderAndStartsOver) {
  CompleteConsent();
  LevelEvents::TriggerLevelStarted(0);
  for (int i = 0; i < 4; ++i)
    GameplayEvents::TriggerObstacleDestroyed();
  for (int i = 0; i < 7; ++i)
    GameplayEvents::TriggerRocketCollected();
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  GameplayEvents::TriggerStackedRocketCountUpdated(2);
  LevelEvents::TriggerLevelResulted(0, false);
  // The stack count is the last value reported, 2, and neither the highest, 5, nor the number
  // collected, 7.
  EXPECT_EQ(logged,
            (std::vector<Logged>{{"LEVEL_STARTED", "Level", "\"1\""},
                                 {"LEVEL_FAILED", "Level", "\"1\""},
                                 {"OBSTACLE_DESTROYED", "Obstacle_Count", "4"},
                                 {"ROCKET_COLLECTED", "Rocket_Count", "7"},
                                 {"ROCKET_COUNT_ON_LEVEL_END", "Rocket_Count_On_Level_End", "2"}}));
  EXPECT_EQ(analytics->DestroyedObstacleCount(), 0);
  EXPECT_EQ(analytics->CollectedRocketCount(), 0);
  EXPECT_EQ(analytics->CurrentRocketCount(), 0);
  logged.clear();
  LevelEvents::TriggerLevelStarted(0);
  GameplayEvents::TriggerRocketCollected();
  LevelEvents::TriggerLevelResulted(0, true);
  // The second round shows that the counts restarted, and that a count of 0 is still sent.
  EXPECT_EQ(logged,
            (std::vector<Logged>{{"LEVEL_STARTED", "Level", "\"1\""},
                                 {"LEVEL_COMPLETED", "Level", "\"1\""},
                                 {"OBSTACLE_DESTROYED", "Obstacle_Count", "0"},
                                 {"ROCKET_COLLECTED", "Rocket_Count", "1"},
                                 {"ROCKET_COUNT_ON_LEVEL_END", "Rocket_Count_On_Level_End", "0"}}));
}

TEST_F(AnalyticsTest, TheLevelNumberIsTheIndexPlusOneAsText) {
  CompleteConsent();
  LevelEvents::TriggerLevelStarted(41);
  LevelEvents::TriggerLevelResulted(41, true);
  // The result also sends three counts, so the list is longer than the two entries looked at here.
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[0], (Logged{"LEVEL_STARTED", "Level", "\"42\""}));
  EXPECT_EQ(logged[1], (Logged{"LEVEL_COMPLETED", "Level", "\"42\""}));
}

TEST_F(AnalyticsTest, TheStackCountIsTheLastOneReportedEvenIfEarly) {
  CompleteConsent();
  GameplayEvents::TriggerStackedRocketCountUpdated(9);
  for (int i = 0; i < 3; ++i)
    GameplayEvents::TriggerRocketCollected();
  LevelEvents::TriggerLevelResulted(2, true);
  ASSERT_EQ(logged.size(), 4u);
  // No level start was raised, so index 3 follows the result and the two other counts. Collecting
  // three rockets does not alter the reported 9.
  EXPECT_EQ(logged[3], (Logged{"ROCKET_COUNT_ON_LEVEL_END", "Rocket_Count_On_Level_End", "9"}));
}

TEST_F(AnalyticsTest, BeforeConsentNothingIsReportedButTheCountersMove) {
  LevelEvents::TriggerLevelStarted(0);
  GameplayEvents::TriggerRocketCollected();
  GameplayEvents::TriggerObstacleDestroyed();
  GameplayEvents::TriggerStackedRocketCountUpdated(3);
  // The client pointer stays null until consent.
  EXPECT_EQ(analytics->Amplitude(), nullptr);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(analytics->CollectedRocketCount(), 1);
  EXPECT_EQ(analytics->DestroyedObstacleCount(), 1);
  EXPECT_EQ(analytics->CurrentRocketCount(), 3);
}

TEST_F(AnalyticsTest, AResetLevelSendsNoResultAndItsCountsCarryOver) {
  CompleteConsent();
  LevelEvents::TriggerLevelStarted(0);
  GameplayEvents::TriggerRocketCollected();
  GameplayEvents::TriggerRocketCollected();
  LevelEvents::TriggerLevelDestroying(0);
  LevelEvents::TriggerLevelStarted(0);
  GameplayEvents::TriggerRocketCollected();
  LevelEvents::TriggerLevelResulted(0, true);
  ASSERT_EQ(logged.size(), 6u);
  // Destroying the level neither reports nor resets: 2 rockets before it and 1 after give 3. The
  // entries are two starts, one result and three counts, which puts the rocket count at index 4.
  EXPECT_EQ(logged[4], (Logged{"ROCKET_COLLECTED", "Rocket_Count", "3"}));
}

TEST_F(AnalyticsTest, DisabledAndEnabledAgainItIsSubscribedOnceAndKeepsItsCounters) {
  GameplayEvents::TriggerRocketCollected();
  analytics->SetEnabled(false);
  GameplayEvents::TriggerRocketCollected();
  EXPECT_EQ(analytics->CollectedRocketCount(), 1) << "a disabled component does not count";
  analytics->SetEnabled(true);
  // A count of 1 for each event shows that enabling subscribed again and that disabling left no
  // old subscription behind.
  EXPECT_EQ(ContextScreenManager::OnATTInitializationCompleted.SubscriberCount(), 1u);
  EXPECT_EQ(LevelEvents::OnLevelStarted.SubscriberCount(), 1u);
  EXPECT_EQ(LevelEvents::OnLevelResulted.SubscriberCount(), 1u);
  EXPECT_EQ(GameplayEvents::OnRocketCollected.SubscriberCount(), 1u);
  EXPECT_EQ(GameplayEvents::OnObstacleDestroyed.SubscriberCount(), 1u);
  EXPECT_EQ(GameplayEvents::OnStackedRocketCountUpdated.SubscriberCount(), 1u);
  GameplayEvents::TriggerRocketCollected();
  EXPECT_EQ(analytics->CollectedRocketCount(), 2);
  CompleteConsent();
  LevelEvents::TriggerLevelResulted(0, true);
  EXPECT_EQ(logged.size(), 4u) << "one subscription: each result event once";
}

TEST_F(AnalyticsTest, ConsentInitialisesTheClientWithSessionEventsAndTheSdkOnTheNextFrame) {
  // Opened before consent, because the message is logged while the consent event is being handled.
  platform::log::Capture capture;
  CompleteConsent();
  ASSERT_EQ(analytics->Amplitude(), &platform::AmplitudeClient::Instance());
  EXPECT_TRUE(analytics->Amplitude()->Initialized());
  EXPECT_TRUE(
      capture.Contains(platform::log::Level::Info, "[AmplitudeProvider] Incompatible platform."));
  auto& sdk = platform::FacebookSdk::Instance();
  // The Amplitude client is ready at once, but the SDK finishes its start in the next frame, so
  // both states are checked.
  EXPECT_FALSE(sdk.IsInitialized());
  engine.RunFrame();
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_TRUE(sdk.AdvertiserIdCollectionEnabled());
  EXPECT_EQ(sdk.ActivationCount(), 1);
}

TEST_F(AnalyticsTest, AnSdkAlreadyInitialisedOnlyGetsTheActivation) {
  auto& sdk = platform::FacebookSdk::Instance();
  // Initialises the SDK with empty callbacks ahead of the component. Advertiser collection staying
  // off below then shows that the component's own callback did not run.
  sdk.Init([] {}, [](bool) {});
  engine.RunFrame();
  ASSERT_TRUE(sdk.IsInitialized());
  CompleteConsent();
  engine.RunFrame();
  EXPECT_EQ(sdk.ActivationCount(), 1);
  EXPECT_EQ(sdk.InitCount(), 1) << "InitCallback does not run";
  EXPECT_FALSE(sdk.AdvertiserIdCollectionEnabled());
}

TEST_F(AnalyticsTest, AFailedSdkInitialisationIsOnlyLogged) {
  platform::log::Capture capture;
  platform::FacebookSdk::Instance().SetAppId("");
  CompleteConsent();
  engine.RunFrame();
  EXPECT_TRUE(
      capture.Contains(platform::log::Level::Info, "Failed to Initialize the Facebook SDK"));
  // Activation depends on a successful start, so it must not happen here.
  EXPECT_EQ(platform::FacebookSdk::Instance().ActivationCount(), 0);
  LevelEvents::TriggerLevelStarted(0);
  EXPECT_EQ(logged.size(), 1u) << "Amplitude reporting goes on";
}

TEST_F(AnalyticsTest, TheAccessTokenIsDescribedWithoutTheTokenString) {
  platform::log::Capture capture;
  // Set before consent, since the token is described when the SDK's start completes.
  platform::FacebookSdk::Instance().SetCurrentAccessToken(
      platform::AccessToken{"EAAB-secret", "user-7", 1, {"email"}});
  CompleteConsent();
  engine.RunFrame();
  bool described = false;
  for (const auto& e : capture.Entries()) {
    EXPECT_EQ(e.message.find("EAAB-secret"), std::string::npos);
    // Without a matching entry the search above would also pass on a log that never mentioned the
    // token.
    described |= e.message.starts_with("[FacebookProvider] Access token: {user: user-7");
  }
  EXPECT_TRUE(described);
}

TEST_F(AnalyticsTest, TheSdksScreensStopAndRestartGameplayTime) {
  CompleteConsent();
  engine.RunFrame();
  auto& sdk = platform::FacebookSdk::Instance();
  // Switched off by hand so that the check at the end proves that showing the game again turns it
  // back on.
  sdk.SetAdvertiserIdCollectionEnabled(false);
  sdk.NotifyGameShown(false);
  EXPECT_EQ(platform::Time::TimeScale(), 0.0f);
  sdk.NotifyGameShown(true);
  EXPECT_EQ(platform::Time::TimeScale(), 1.0f);
  EXPECT_TRUE(sdk.AdvertiserIdCollectionEnabled());
}

TEST_F(AnalyticsTest, TheEnvironmentKeyWinsOverTheField) {
  analytics->amplitudeApiKey = "from-the-scene";
  EXPECT_EQ(analytics->ApiKey(), "from-the-scene");
  // The key is looked up when ApiKey is called, so a change after the component's creation counts.
  // The last argument overwrites an existing value.
  setenv(Analytics::kApiKeyEnvironmentVariable, "from-the-environment", 1);
  EXPECT_EQ(analytics->ApiKey(), "from-the-environment");
  // The environment belongs to the whole process, so the value would carry over into later tests.
  unsetenv(Analytics::kApiKeyEnvironmentVariable);
}

}  // namespace
}  // namespace tarvo::Vantor::Analytic::testing
