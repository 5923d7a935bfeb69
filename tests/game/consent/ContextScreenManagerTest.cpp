/*
 * Runs the tracking-consent step and the portrait/landscape switch of a context screen inside a
 * real engine and checks what comes out. The consent tests start the step with a level-created
 * event or with the view's request signal, then move it on with frames or focus changes, while the
 * fixture records each completion with its frame number. The layout tests hand a screen size to
 * the input module, run a frame and look at which child object is active. The completion event,
 * the level events and the installed tracking service are static, so the consent fixture resets
 * them after each test.
 */
#include "game/consent/ContextScreenManager.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/levels/LevelEvents.h"
#include "game/consent/AutoSwitchLayout.h"
#include "game/consent/ContextScreenView.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputModule.h"
#include "platform/log/Log.h"
#include "platform/services/TrackingAuthorization.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using Commons::Levels::LevelEvents;

constexpr const char* kNotCheckedLine =
    "[ContextScreenManager] App Tracking Transparency status not checked: the platform is not "
    "iOS.";

class ConsentTest : public ::testing::Test {
 protected:
  // The handler is subscribed before the manager component exists, so a completion raised while
  // the component starts up would be recorded too.
  ConsentTest() {
    engine.sceneManager().SetActiveScene(engine.sceneManager().CreateScene("Main"));
    ContextScreenManager::OnATTInitializationCompleted.Subscribe(this, [this] {
      completedAtFrame.push_back(engine.time().frameCount);
      // The log is searched at the moment of the event, so a true here proves the order of the two
      // and not just that the line turned up at some time.
      loggedBefore.push_back(capture.Contains(platform::log::Level::Info, kNotCheckedLine));
    });
    manager = &engine.CreateGameObject("Consent").AddComponent<ContextScreenManager>();
  }
  ~ConsentTest() override {
    // The handler captures this fixture and the event outlives it, so it has to come off before
    // the members it writes to are gone.
    ContextScreenManager::OnATTInitializationCompleted.UnsubscribeAll(this);
    LevelEvents::ClearAll();
    platform::TrackingAuthorization::Install(nullptr);
  }

  // Declared ahead of the engine, so it is built before it and destroyed after it and catches what
  // is logged throughout the engine's life.
  platform::log::Capture capture;
  platform::Engine engine;
  ContextScreenManager* manager = nullptr;
  std::vector<long long> completedAtFrame;
  std::vector<bool> loggedBefore;
};

// With the level created at frame N, nothing is raised after frame N + 1 and the one completion
// carries N + 2. Initialized() turns true inside the trigger call, two frames ahead of the
// completion.
TEST_F(ConsentTest, CompletesOnceOnTheSecondFrameAfterTheFirstLevelWasCreated) {
  engine.RunFrames(3);
  EXPECT_TRUE(completedAtFrame.empty()) << "nothing happens before a level is created";
  const long long created = engine.time().frameCount;
  LevelEvents::TriggerLevelCreated(0);
  EXPECT_TRUE(manager->Initialized());
  engine.RunFrame();
  EXPECT_TRUE(completedAtFrame.empty());
  engine.RunFrame();
  ASSERT_EQ(completedAtFrame.size(), 1u);
  EXPECT_EQ(completedAtFrame[0], created + 2);
  EXPECT_TRUE(loggedBefore[0]) << "the info line comes first";
  LevelEvents::TriggerLevelCreated(1);
  engine.RunFrames(5);
  EXPECT_EQ(completedAtFrame.size(), 1u) << "the next level does not restart the step";
}

// The single completion counted is the one the level event brings after two frames; the focus
// gains before and after it add none, because no request is pending.
TEST_F(ConsentTest, AFocusGainWithoutARequestRaisesNothing) {
  engine.SendApplicationFocus(false);
  engine.SendApplicationFocus(true);
  LevelEvents::TriggerLevelCreated(0);
  engine.RunFrames(2);
  engine.SendApplicationFocus(true);
  EXPECT_EQ(completedAtFrame.size(), 1u);
}

TEST_F(ConsentTest, TheRequestButtonOffIosOnlyWarns) {
  auto& view = engine.CreateGameObject("Screen").AddComponent<ContextScreenView>();
  int sent = 0;
  // The counter's address serves as the subscriber key.
  view.sentTrackingAuthorizationRequest.Subscribe(&sent, [&] { ++sent; });
  view.RequestAuthorizationTracking();
  EXPECT_EQ(sent, 0);
  bool warned = false;
  for (const auto& e : capture.Entries())
    warned |= e.level == platform::log::Level::Warning &&
              e.message.find("App Tracking Transparency") != std::string::npos;
  EXPECT_TRUE(warned);
}

// The platform's dialog, answered while the app is away.
class FakeTracking final : public platform::TrackingAuthorization {
 public:
  bool Available() const override { return true; }
  platform::TrackingAuthorizationStatus Status() const override { return status; }
  // Counts the call and leaves the status at NotDetermined, so in the test it is the return of
  // focus that ends the step.
  void Request() override { ++requests; }
  platform::TrackingAuthorizationStatus status =
      platform::TrackingAuthorizationStatus::NotDetermined;
  int requests = 0;
};

TEST_F(ConsentTest, WhereTheDialogExistsTheStepCompletesWhenFocusReturnsAfterTheRequest) {
  auto fake = std::make_unique<FakeTracking>();
  // The reference is taken before the pointer is moved into Install, since the test still reads
  // the request count afterwards.
  FakeTracking& tracking = *fake;
  platform::TrackingAuthorization::Install(std::move(fake));
  // A context screen made by hand stands in for the template.
  auto& screen = engine.CreateGameObject("Screen");
  auto& view = screen.AddComponent<ContextScreenView>();
  view.sentTrackingAuthorizationRequest.Subscribe(manager, [this] { manager->OnTrackingSent(); });
  // A focus gain ahead of the request must not complete the step; the same call after the request
  // does.
  engine.SendApplicationFocus(true);
  EXPECT_TRUE(completedAtFrame.empty());
  view.RequestAuthorizationTracking();
  EXPECT_EQ(tracking.requests, 1);
  EXPECT_TRUE(manager->IsWaitingForConsentResult());
  engine.SendApplicationFocus(false);
  EXPECT_TRUE(completedAtFrame.empty());
  engine.SendApplicationFocus(true);
  EXPECT_EQ(completedAtFrame.size(), 1u);
  EXPECT_FALSE(manager->IsWaitingForConsentResult());
  // The waiting flag was cleared by the first gain, so a second one finds nothing to complete.
  engine.SendApplicationFocus(true);
  EXPECT_EQ(completedAtFrame.size(), 1u);
}

TEST_F(ConsentTest, WhereTheDialogWasAnsweredBeforeTheStepCompletesAtOnce) {
  auto fake = std::make_unique<FakeTracking>();
  fake->status = platform::TrackingAuthorizationStatus::Denied;
  platform::TrackingAuthorization::Install(std::move(fake));
  // No frame runs between this call and the check, so the completion has to come from inside the
  // trigger, unlike the path that takes two frames.
  LevelEvents::TriggerLevelCreated(0);
  EXPECT_EQ(completedAtFrame.size(), 1u);
}

// The two layouts of a context screen, chosen by the screen's shape.
class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    engine.sceneManager().SetActiveScene(engine.sceneManager().CreateScene("Main"));
    input =
        &platform::input::AddInput(engine, std::make_unique<platform::input::NullInputSource>());
    platform::GameObject& root = engine.CreateGameObject("Context Screen");
    portrait = &engine.CreateGameObject("Portrait");
    landscape = &engine.CreateGameObject("Landscape");
    // Both children start active; it takes a switch by the layout component to hide one of them.
    portrait->transform().SetParent(&root.transform(), false);
    landscape->transform().SetParent(&root.transform(), false);
    layout = &root.AddComponent<AutoSwitchLayout>();
    layout->portraitModeLayoutTransform = platform::Ref<platform::Transform>(portrait->transform());
    layout->landscapeModeLayoutTransform =
        platform::Ref<platform::Transform>(landscape->transform());
  }

  platform::Engine engine;
  platform::input::InputModule* input = nullptr;
  platform::GameObject* portrait = nullptr;
  platform::GameObject* landscape = nullptr;
  AutoSwitchLayout* layout = nullptr;
};

struct ScreenCase {
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
  int width, height;
  bool landscape;
};

class LayoutByScreenTest : public LayoutTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LayoutByScreenTest, ShowsTheLayoutOfTheScreensShape) {
  input->SetScreenSize(GetParam().width, GetParam().height);
  engine.RunFrame();
  EXPECT_EQ(landscape->activeSelf(), GetParam().landscape);
  EXPECT_EQ(portrait->activeSelf(), !GetParam().landscape);
  EXPECT_FLOAT_EQ(layout->PreviousAspectRatio(),
                  static_cast<float>(GetParam().width) / static_cast<float>(GetParam().height));
}

// The last two cases pin the boundary: 1000/1000 = 1 counts as portrait and 1001/1000 = 1.001 as
// landscape, so the ratio must be strictly above 1.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutByScreenTest,
                         ::testing::Values(ScreenCase{1080, 1920, false},
                                           ScreenCase{1920, 1080, true},
                                           ScreenCase{1000, 1000, false},
                                           ScreenCase{1001, 1000, true}));

TEST_F(LayoutTest, TurningTheScreenSwitchesOnTheNextFrame) {
  engine.RunFrame();
  ASSERT_TRUE(portrait->activeSelf());
  ASSERT_FALSE(landscape->activeSelf());
  input->SetScreenSize(1920, 1080);
  // Setting the size alone changes nothing; the component notices it in its next frame.
  EXPECT_TRUE(portrait->activeSelf());
  engine.RunFrame();
  EXPECT_TRUE(landscape->activeSelf());
  EXPECT_FALSE(portrait->activeSelf());
}

TEST_F(LayoutTest, WithoutTheLandscapeLayoutItNeverSwitchesAndKeepsNoRatio) {
  // With one reference empty the component does not store the ratio either: it stays 0 instead of
  // 1920/1080, about 1.78, and both children stay as they were made.
  layout->landscapeModeLayoutTransform = {};
  input->SetScreenSize(1920, 1080);
  engine.RunFrames(2);
  EXPECT_TRUE(portrait->activeSelf());
  EXPECT_TRUE(landscape->activeSelf());
  EXPECT_EQ(layout->PreviousAspectRatio(), 0.0f);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
