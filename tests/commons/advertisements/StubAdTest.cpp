/*
 * Takes the stub ad system through connecting, loading, showing and closing ads on the virtual
 * clock, comparing the events a listener logs. StubWorld ties engine, ads and listener together;
 * Ready() gets past start-up, and Press() plays the tester on the shown panel. The stub connects 5
 * s after Initialize, loads a video or interstitial in 2 s and a banner in 1 s, and shows a
 * full-screen ad half a second after Show. Tests step just short of or just past those times.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/advertisements/AdSystemBase.h"
#include "commons/advertisements/StubAdSystemExample.h"
#include "commons/advertisements/StubAdSystemView.h"
#include "commons/init/Errors.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/commons/advertisements/AdTestSupport.h"

namespace tarvo::Commons::Advertisements {
namespace {

using testing::AdWorld;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingListener;

struct StubWorld : AdWorld {
  // The listener is registered by address, so the destructor takes it out while both it and the ad
  // system still exist.
  StubWorld() { ads.Listeners().Add(&listener); }
  ~StubWorld() { ads.Listeners().Remove(&listener); }

  // Valid only after Initialize and while the view's scene is loaded, because the provider's view
  // is null once that scene is gone. The cast is unchecked and fits because ads is a StubAdSystem.
  StubAdSystemView& View() { return *static_cast<StubAdSystemView*>(ads.Provider().View()); }
  // Presses the button of the shown panel whose label is `label`.
  void Press(const std::string& label) {
    platform::GameObject* panel = View().CurrentPanelType() == PanelType::Rewarded
                                      ? View().RewardedMaster()
                                      : View().InterstitialMaster();
    // Only direct children of the panel are looked at, and those without a button or a text are
    // passed over. The label may sit deeper, below the button.
    for (platform::Transform* child : panel->transform().children()) {
      auto* button = child->gameObject().GetComponent<platform::ui::Button>();
      auto* text = child->gameObject().GetComponentInChildren<platform::ui::Text>();
      if (button != nullptr && text != nullptr && text->text == label) {
        button->Press();
        // The press closes the panel and fires events, so the walk over its children ends here.
        return;
      }
    }
    // FAIL() returns from this function only; the calling test is marked as failed but carries on.
    FAIL() << "no button " << label;
  }
  // Initialized, connected and both kinds loaded; the log starts empty.
  void Ready() {
    ads.Initialize();
    // 5 s to connect and 2 s to load make 7 s, with 0.1 s to spare for whole frames.
    RunSeconds(7.1);
    log.clear();
  }

  // The listener keeps a reference to the log, so the log is declared first and destroyed after
  // it. The engine is in the base class and outlives all three.
  std::vector<std::string> log;
  RecordingListener listener{log};
  StubAdSystem ads;
};

TEST(StubAdSystemProviderTest, ConnectsFiveSecondsAfterInitializeAndReportsSuccessOnce) {
  AdWorld world;
  std::vector<std::string> log;
  RecordingListener listener(log);
  auto provider = MakeStubAdSystemProvider();
  provider->Initialize(&listener);
  world.RunSeconds(4.9);
  EXPECT_FALSE(provider->IsConnected());
  world.RunSeconds(0.2);
  EXPECT_TRUE(provider->IsConnected());
  // Long after the connection, to catch a start-up that reports again.
  world.RunSeconds(30);
  EXPECT_THAT(log, ElementsAre("init Success"));
  EXPECT_EQ("TestAdUnit", provider->AdUnitIDs().UnitID());
}

// A load asked for before the stub has connected restarts it; the start-up the restart gave up
// must not report as well, or every load that follows it is made and reported twice.
TEST(StubAdSystemProviderTest, ARestartBeforeConnectingStartsUpOnceAndLoadsOnce) {
  StubWorld world;
  world.ads.Initialize();
  world.RunSeconds(1.0);
  // The restart at 1 s moves the connection from 5 s to 6 s. At 5.5 s the abandoned start-up would
  // have connected already; by 9.5 s the new one has connected and finished its loads, due at 8 s.
  world.ads.RewardedVideo().Load();
  world.RunSeconds(4.5);
  EXPECT_FALSE(world.ads.IsConnected()) << "the restart's own 5 s have not passed";
  world.RunSeconds(4.0);
  EXPECT_TRUE(world.ads.IsConnected());
  EXPECT_THAT(world.log,
              ElementsAre("init Success", "rewarded buffer Loaded", "interstitial buffer Loaded"));
}

TEST(StubAdSystemProviderTest, TheViewIsBuiltOnceHiddenWithItsThreePanels) {
  StubWorld world;
  world.ads.Initialize();
  StubAdSystemView& view = world.View();
  EXPECT_EQ("[Advertisement Stub]", view.gameObject().name());
  EXPECT_EQ(32766, view.StubCanvas()->sortingOrder);
  EXPECT_FALSE(view.StubCanvas()->enabled());
  for (platform::GameObject* panel :
       {view.RewardedMaster(), view.InterstitialMaster(), view.BannerMaster()})
    EXPECT_FALSE(panel->activeSelf()) << panel->name();
  EXPECT_EQ("Rewarded", view.RewardedMaster()->name());
  EXPECT_EQ(4u, view.RewardedMaster()->transform().childCount());
  EXPECT_EQ(3u, view.InterstitialMaster()->transform().childCount());
  const auto* banner = view.BannerMaster()->GetComponent<platform::ui::RectTransform>();
  EXPECT_EQ(glm::vec2(0.5f, 1.0f), banner->anchorMin);
  // Around an anchor at the middle of the top edge, these offsets make a strip 400 wide and 75
  // high that hangs down from that edge.
  EXPECT_EQ(glm::vec2(-200, -75), banner->offsetMin());
  EXPECT_EQ(glm::vec2(200, 0), banner->offsetMax());
  // A value outside the enumeration has no panel and must be refused with an exception.
  EXPECT_THROW(view.Show(static_cast<PanelType>(7)), ArgumentOutOfRangeError);
}

TEST(StubAdSystemProviderTest, RewardedOutcomesByButton) {
  struct Case {
    const char* button;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"Watched", {"reward Test Reward 5.1", "not busy", "rewarded display Closed"}},
      {"Skipped", {"not busy", "rewarded display Closed"}},
      {"Timeout", {"not busy", "rewarded display Failed"}},
  };
  for (const Case& c : cases) {
    // A fresh world per button, so no timer or event of the previous case carries over.
    StubWorld world;
    world.Ready();
    world.ads.RewardedVideo().Show();
    world.RunSeconds(0.6);
    EXPECT_TRUE(world.View().StubCanvas()->enabled());
    EXPECT_TRUE(world.View().RewardedMaster()->activeSelf());
    EXPECT_FALSE(world.ads.RewardedVideo().IsAvailable());
    // Drops the events of showing the video, leaving only what the button causes.
    world.log.clear();
    world.Press(c.button);
    // No frame runs after the press, so the events are delivered within it. Their order is part of
    // the check: the reward comes first, and the system is no longer busy when the display event
    // arrives.
    EXPECT_EQ(c.heard, world.log) << c.button;
    EXPECT_FALSE(world.View().StubCanvas()->enabled());
    // Nobody asks for a load here; the next video is fetched without a call and takes the usual 2
    // s.
    world.RunSeconds(2.1);
    EXPECT_TRUE(world.ads.RewardedVideo().IsAvailable()) << "reloaded after " << c.button;
  }
}

TEST(StubAdSystemProviderTest, AnInterstitialEndedByTimeoutReportsNothingAndStaysOnScreen) {
  struct Case {
    const char* button;
    std::vector<std::string> heard;
  };
  // Both buttons lead to the same single event; an interstitial has no reward to tell a watched
  // one from a skipped one.
  const Case cases[] = {{"Watched", {"interstitial interaction Dismissed"}},
                        {"Skipped", {"interstitial interaction Dismissed"}}};
  for (const Case& c : cases) {
    StubWorld world;
    world.Ready();
    world.ads.Interstitial().Show();
    world.RunSeconds(0.6);
    world.log.clear();
    world.Press(c.button);
    EXPECT_EQ(c.heard, world.log);
  }
  // Timeout (the interstitial panel has no such button; the feedback comes as the view would
  // send it): the stub reports nothing and the rekindler's play time-out was disarmed by Shown,
  // so nothing follows either: the interstitial counts as still on screen.
  StubWorld world;
  world.Ready();
  world.ads.Interstitial().Show();
  world.RunSeconds(0.6);
  EXPECT_THAT(world.log, ElementsAre("interstitial interaction Shown"));
  world.log.clear();
  world.ads.Provider().OnStubPanelFeedback(ButtonTypes::Timeout, PanelType::Interstitial);
  world.RunSeconds(60);
  EXPECT_THAT(world.log, IsEmpty());
  EXPECT_FALSE(world.ads.Interstitial().IsAvailable());
}

TEST(StubAdSystemProviderTest, ABannerOfAnyPlaceAndSizeIsTheSameTopStripOneSecondLater) {
  for (auto [location, size] :
       {std::pair{BannerPositionType::BottomLeft, MaxAdSize::Width970Height250},
        std::pair{BannerPositionType::Centered, MaxAdSize::Width300Height50}}) {
    StubWorld world;
    world.Ready();
    world.ads.Banner().LoadAndShowBanner(location, size);
    // The banner is due at 1 s: still missing at 0.9 s, there at 1.1 s.
    world.RunSeconds(0.9);
    EXPECT_FALSE(world.ads.Banner().IsShown());
    world.RunSeconds(0.2);
    EXPECT_TRUE(world.ads.Banner().IsShown());
    EXPECT_TRUE(world.ads.Banner().IsAvailable());
    EXPECT_THAT(world.log, ElementsAre("banner buffer Loaded"));
    EXPECT_TRUE(world.View().BannerMaster()->activeSelf());
    EXPECT_FALSE(world.View().RewardedMaster()->activeSelf());
    world.ads.Banner().HideBanner();
    // Hiding needs no frame; both the state and the panel change within the call.
    EXPECT_FALSE(world.ads.Banner().IsShown());
    EXPECT_FALSE(world.View().BannerMaster()->activeSelf());
  }
}

// The view lives in the scene that was active at set-up; once that scene is gone, ads still run
// their course and report, with nothing to draw them on.
TEST(StubAdSystemProviderTest, AdsShownAfterTheViewsSceneWasUnloadedDrawNothing) {
  StubWorld world;
  auto& level = world.engine.sceneManager().CreateScene("Level");
  // Must come before Ready(), as Initialize builds the view in the scene active at that moment.
  // The timer service stays in the "Init" scene, so the ads' delays keep running after "Level" is
  // unloaded.
  world.engine.sceneManager().SetActiveScene(level);
  world.Ready();
  ASSERT_EQ(&level, &world.View().gameObject().scene());
  world.engine.sceneManager().UnloadSceneAsync("Level");
  // The unload is asynchronous and needs frames to finish before the view reads as null.
  world.RunSeconds(0.1);
  EXPECT_EQ(nullptr, world.ads.Provider().View());
  EXPECT_EQ(nullptr, world.ads.Provider().ViewObject());
  world.ads.RewardedVideo().Show();
  world.ads.Interstitial().Show();
  world.ads.Banner().LoadAndShowBanner(BannerPositionType::TopCenter);
  // Long enough for the two ads due after 0.5 s and the banner due after 1 s.
  world.RunSeconds(1.1);
  world.ads.Banner().HideBanner();
  // The three ads overlap and other events may come in between, so neither order nor extra entries
  // matter here.
  EXPECT_THAT(world.log,
              ::testing::IsSupersetOf({"rewarded display Shown", "interstitial interaction Shown",
                                       "banner buffer Loaded"}));
}

TEST(StubAdSystemProviderTest, WithTheTimeScaleAtZeroNothingAdvances) {
  StubWorld world;
  world.engine.time().timeScale = 0.0f;
  world.ads.Initialize();
  // RunSeconds measures real time, which advances even at time scale 0, so the loop ends. The
  // stub's delays follow game time and stand still.
  world.RunSeconds(30);
  EXPECT_FALSE(world.ads.IsConnected());
  EXPECT_THAT(world.log, IsEmpty());
  world.engine.time().timeScale = 1.0f;
  // The 5 s wait can only run now that the scale is back at 1.
  world.RunSeconds(5.1);
  EXPECT_TRUE(world.ads.IsConnected());
}

}  // namespace
}  // namespace tarvo::Commons::Advertisements
