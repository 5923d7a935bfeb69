/*
 * Tests an ad system against a provider whose delays and outcomes each test chooses, by comparing
 * what a recording listener heard with the expected lines. Requests go from the ad system to the
 * provider, which answers through the timer service, and the answers return by way of the
 * rekindler to the listeners. The rekindler adds its own limits: 20 s for a start-up, 10 s for a
 * load, 15 s for a show to begin, and 5 s before a failed load is retried. The tests therefore
 * advance time to just before and just after these moments.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/advertisements/AdSystemBase.h"
#include "commons/advertisements/AdSystemError.h"
#include "commons/advertisements/MultipleAdEventListenerholder.h"
#include "tests/commons/advertisements/AdTestSupport.h"

namespace tarvo::Commons::Advertisements {
namespace {

using testing::AdWorld;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::RecordingListener;
using Utility::CountdownScope;
using Utility::TimerUtility;

// A provider run by the timer service: connects `connectDelay` s after each Initialize and
// answers each load after `loadDelay` s with `loadResult`; a negative delay never answers. Shows
// answer Shown after `showDelay` s (negative: never). Counts what it was asked.
class TimedProvider final : public AdSystemProviderBase {
 public:
  float connectDelay = 5.0f;
  SdkInitializationResult connectResult = SdkInitializationResult::Success;
  float loadDelay = 2.0f;
  bool loadSucceeds = true;
  float showDelay = 0.5f;
  // Makes interstitial and rewarded loads report Failed before the load call returns, without
  // going through a timer.
  bool failInsideLoad = false;
  int initializeCount = 0, rewardedLoads = 0, interstitialRequests = 0, bannerLoads = 0;
  bool connected = false;

  TimedProvider() : AdSystemProviderBase("rewarded-unit") {}

  // A release abandons the start-up in progress, as an SDK torn down would.
  void Initialize(IAdSystemListener* l) override {
    AdSystemProviderBase::Initialize(l);
    ++initializeCount;
    // The callback keeps the release count of its own start-up. If that count is 0 and Release
    // raises it to 1 before the delay ends, the late callback sees 0 against 1 and neither
    // connects nor reports.
    After(connectDelay, [this, l, generation = releases] {
      if (generation != releases) return;
      connected = connectResult == SdkInitializationResult::Success;
      if (Listener() == l && l != nullptr) l->OnSystemInitializationResult(connectResult);
    });
  }
  void Release() override {
    ++releases;
    AdSystemProviderBase::Release();
  }
  int releases = 0;
  bool IsConnected() const override { return connected; }
  void SetIsConnected(bool c) override { connected = c; }

  // Actions capture raw pointers to the provider or its ad objects, and a timer can outlast them.
  // The weak pointer to the alive flag turns a timer that fires after the provider's destruction
  // into a no-op. A negative delay registers nothing, which is how a test makes an answer never
  // come.
  void After(float seconds, std::function<void()> action) {
    if (seconds < 0) return;
    TimerUtility::Instance()->RegisterTimer(
        seconds, CountdownScope::Game,
        [weak = std::weak_ptr<bool>(alive), action](const std::string&) {
          if (!weak.expired()) action();
        });
  }

  // Sends a busy state straight to the provider's listener, outside any show; it does nothing
  // until a listener is set.
  void ReportState(bool busy) {
    if (Listener() != nullptr) Listener()->OnSystemStateUpdate(busy);
  }

 protected:
  class Banner final : public BannerProviderBase {
   public:
    explicit Banner(TimedProvider& p)
        : BannerProviderBase({}, [&p](BannerBufferEvents e) { p.SetBannerBufferEvent(e); }),
          p_(p) {}
    // Ignores loadSucceeds: a banner either loads after the delay or, with a negative delay, never
    // answers.
    void LoadAndShowBanner(BannerPositionType, MaxAdSize) override {
      ++p_.bannerLoads;
      p_.After(p_.loadDelay, [this] { onBannerBufferEvent(BannerBufferEvents::Loaded); });
    }
    void HideBanner() override {}
    bool IsAvailable() const override { return false; }

   private:
    TimedProvider& p_;
  };
  class Interstitial final : public InterstitialProviderBase {
   public:
    explicit Interstitial(TimedProvider& p)
        : InterstitialProviderBase(
              [&p](InterstitialInteractionEvents e) { p.SetInterstitialInteractionEvent(e); },
              [&p](InterstitialBufferEvents e) { p.SetInterstitialBufferEvent(e); }),
          p_(p) {}
    void Request() override {
      ++p_.interstitialRequests;
      // Returns before a timer is registered, so the caller gets the failure while still inside
      // its own call.
      if (p_.failInsideLoad) {
        onInterstitialBufferEvent(InterstitialBufferEvents::Failed);
        return;
      }
      p_.After(p_.loadDelay, [this] {
        // Availability changes before the event goes out, so a listener that asks during the
        // callback sees the new value. The outcome is read when the timer fires, not when the
        // request was made.
        available = p_.loadSucceeds;
        onInterstitialBufferEvent(p_.loadSucceeds ? InterstitialBufferEvents::Loaded
                                                  : InterstitialBufferEvents::Failed);
      });
    }
    // Only the Shown event is timed. A test ends the ad itself with Dismiss, and showing does not
    // clear the available flag.
    void Show() override {
      p_.After(p_.showDelay,
               [this] { onInterstitialInteractionCallback(InterstitialInteractionEvents::Shown); });
    }
    bool IsAvailable() const override { return available; }
    void Dismiss() { onInterstitialInteractionCallback(InterstitialInteractionEvents::Dismissed); }
    bool available = false;

   private:
    TimedProvider& p_;
  };
  // Follows the same pattern as the interstitial, with a further callback for rewards; Close takes
  // the part of Dismiss.
  class Rewarded final : public RewardedVideoProvider {
   public:
    explicit Rewarded(TimedProvider& p)
        : RewardedVideoProvider(
              [&p](RewardedVideoDisplayEvents e) { p.SetRewardedVideoDisplayEvent(e); }, {},
              [&p](RewardedVideoBufferEvents e) { p.SetRewardedVideoBufferEvent(e); },
              [&p](const std::string& n, float a) { p.SetRewardEvent(n, a); }),
          p_(p) {}
    void Load() override {
      ++p_.rewardedLoads;
      if (p_.failInsideLoad) {
        onRewardedVideoBufferEventCallback(RewardedVideoBufferEvents::Failed);
        return;
      }
      p_.After(p_.loadDelay, [this] {
        available = p_.loadSucceeds;
        onRewardedVideoBufferEventCallback(p_.loadSucceeds ? RewardedVideoBufferEvents::Loaded
                                                           : RewardedVideoBufferEvents::Failed);
      });
    }
    void Show() override {
      p_.After(p_.showDelay,
               [this] { onRewardedVideoDisplayCallback(RewardedVideoDisplayEvents::Shown); });
    }
    bool IsAvailable() const override { return available; }
    void Close() { onRewardedVideoDisplayCallback(RewardedVideoDisplayEvents::Closed); }
    bool available = false;

   private:
    TimedProvider& p_;
  };

  // Must run before TheInterstitial or TheRewarded is used, since these dereference the objects
  // made here. The casts there rely on exactly these types being created.
  void Setup() override {
    banner = std::make_unique<Banner>(*this);
    interstitial = std::make_unique<Interstitial>(*this);
    rewarded = std::make_unique<Rewarded>(*this);
  }

 public:
  Interstitial& TheInterstitial() { return static_cast<Interstitial&>(*interstitial); }
  Rewarded& TheRewarded() { return static_cast<Rewarded&>(*rewarded); }

 private:
  // The only strong owner; timers hold weak pointers. As the last member it is destroyed first,
  // before the ad objects held in the base class, so the guard has expired by the time those go.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class TestAdSystem final : public AdSystemBase {
 public:
  TimedProvider provider;

 protected:
  // Hands out the same provider object that the tests configure and count calls on.
  AdSystemProviderBase& GetAdSystemProvider() override { return provider; }
};

// An ad system on the timed provider with one recording listener.
struct AdSystemWorld : AdWorld {
  // Reading the holder here also meets the condition that Initialize sets, so tests using this
  // world can call Initialize directly.
  AdSystemWorld() { ads.Listeners().Add(&listener); }
  ~AdSystemWorld() { ads.Listeners().Remove(&listener); }
  bool Heard(const std::string& what) const {
    return std::find(log.begin(), log.end(), what) != log.end();
  }
  long CountOf(const std::string& what) const { return std::count(log.begin(), log.end(), what); }

  // Declaration order matters: the listener writes to the log, so the log comes first, and the ad
  // system comes after both so that it is destroyed before them.
  std::vector<std::string> log;
  RecordingListener listener{log};
  TestAdSystem ads;
  TimedProvider& provider = ads.provider;
};

TEST(MultipleAdEventListenerholderTest, BroadcastsFromTheLastAddedToTheFirst) {
  std::vector<std::string> log;
  RecordingListener a(log, "A"), b(log, "B"), c(log, "C");
  MultipleAdEventListenerholder holder;
  for (auto* l : {&a, &b, &c})
    holder.Add(l);
  holder.OnSystemStateUpdate(true);
  holder.OnRewardEvent("coins", 2.5f);
  EXPECT_THAT(log, ElementsAre("C:busy", "B:busy", "A:busy", "C:reward coins 2.5",
                               "B:reward coins 2.5", "A:reward coins 2.5"));
}

// B is removed in the middle of the first broadcast. A was added before B and is called after it,
// so the first broadcast must still reach A, and the second must skip only B.
TEST(MultipleAdEventListenerholderTest, AListenerMayRemoveItselfWhileCalled) {
  std::vector<std::string> log;
  MultipleAdEventListenerholder holder;
  RecordingListener a(log, "A"), b(log, "B"), c(log, "C");
  b.onAny = [&] { holder.Remove(&b); };
  for (auto* l : {&a, &b, &c})
    holder.Add(l);
  holder.OnBannerBufferEvent(BannerBufferEvents::Loaded);
  holder.OnBannerBufferEvent(BannerBufferEvents::Failed);
  EXPECT_THAT(
      log, ElementsAre("C:banner buffer Loaded", "B:banner buffer Loaded", "A:banner buffer Loaded",
                       "C:banner buffer Failed", "A:banner buffer Failed"));
}

// One Remove after two Adds leaves a count of 0, which shows that the second Add stored nothing.
// The next Remove must throw; FAIL catches the case where it returns normally.
TEST(MultipleAdEventListenerholderTest, AddingTwiceKeepsOneAndRemovingAStrangerIsAnError) {
  std::vector<std::string> log;
  RecordingListener a(log);
  MultipleAdEventListenerholder holder;
  holder.Add(&a);
  holder.Add(&a);
  holder.Remove(&a);
  EXPECT_EQ(0u, holder.Count());
  try {
    holder.Remove(&a);
    FAIL();
  } catch (const AdSystemError& e) {
    EXPECT_STREQ("Trying to remove an ad listener which hasn't been added before!", e.what());
  }
}

TEST(AdUnitsTest, UnitIdPrefersRewardedThenInterstitialThenBanner) {
  // The Has flags follow each id separately, whichever id is chosen as the unit. In the last case
  // the unit is "r", yet the banner is still reported as present.
  struct Case {
    const char *rewarded, *interstitial, *banner, *unit;
    bool hasRewarded, hasInterstitial, hasBanner;
  };
  const Case cases[] = {{"", "", "b", "b", false, false, true},
                        {"r", "i", "", "r", true, true, false},
                        {"", "i", "b", "i", false, true, true},
                        {"r", "", "b", "r", true, false, true}};
  for (const Case& c : cases) {
    const AdSystemProviderBase::AdUnits units(c.rewarded, c.interstitial, c.banner);
    EXPECT_EQ(c.unit, units.UnitID());
    EXPECT_EQ(c.hasRewarded, units.HasRewardedVideo());
    EXPECT_EQ(c.hasInterstitial, units.HasInterstitial());
    EXPECT_EQ(c.hasBanner, units.HasBanner());
  }
  try {
    AdSystemProviderBase::AdUnits none("", "", "");
    FAIL();
  } catch (const AdSystemError& e) {
    EXPECT_STREQ("You must provide at least one adUnitID for system to work properly.", e.what());
  }
}

TEST(AdSystemBaseTest, InitializeNeedsTheListenerHolderToHaveBeenRead) {
  AdWorld world;
  // Built without AdSystemWorld, whose constructor reads the listener holder and would hide the
  // error tested here.
  TestAdSystem ads;
  EXPECT_FALSE(ads.IsConnected());
  EXPECT_FALSE(ads.RewardedVideo().IsAvailable());
  ads.Interstitial().Show();  // before Initialize: nothing happens
  try {
    ads.Initialize();
    FAIL();
  } catch (const AdSystemError& e) {
    EXPECT_STREQ("No event listeners set. Initialization callback might be lost.", e.what());
  }
  // Reading the holder is enough; no listener has to be added to it.
  ads.Listeners();
  EXPECT_NO_THROW(ads.Initialize());
  EXPECT_EQ(1, ads.provider.initializeCount);
}

TEST(AdSystemRekindlerTest, ConnectingAfterFiveAndLoadingInTwoLoadsBothKindsAtSeven) {
  AdSystemWorld world;
  world.ads.Initialize();
  // The provider connects at 5 s and each load takes 2 s, so both ads arrive at 7 s. The checks at
  // 6.9 s and 7.1 s enclose that moment.
  world.RunSeconds(6.9);
  EXPECT_FALSE(world.ads.IsConnected() && world.ads.IsRewardedVideoAvailable());
  EXPECT_THAT(world.log, ElementsAre("init Success"));
  world.RunSeconds(0.2);
  EXPECT_TRUE(world.ads.Interstitial().IsAvailable());
  EXPECT_TRUE(world.ads.RewardedVideo().IsAvailable());
  EXPECT_THAT(world.log,
              ElementsAre("init Success", "rewarded buffer Loaded", "interstitial buffer Loaded"));
  // Reaches 37.1 s, well beyond the 20 s start-up limit and the 10 s load limit. Unchanged counts
  // show that the answers ended both waits.
  world.RunSeconds(30);
  EXPECT_EQ(1, world.provider.initializeCount) << "the start-up time-out never fired";
  EXPECT_EQ(1, world.provider.rewardedLoads);
  EXPECT_EQ(1, world.provider.interstitialRequests);
}

TEST(AdSystemRekindlerTest, ARewardedVideoShownAndClosedReportsBusyToNotBusyAndReloads) {
  AdSystemWorld world;
  world.ads.Initialize();
  // Lets the ads finish loading at 7 s; clearing the log then leaves only the events of the show.
  world.RunSeconds(8);
  world.log.clear();
  world.ads.RewardedVideo().Show();
  world.RunSeconds(1);
  world.provider.TheRewarded().Close();
  EXPECT_THAT(world.log,
              ElementsAre("busy", "rewarded display Shown", "not busy", "rewarded display Closed"));
  EXPECT_EQ(2, world.provider.rewardedLoads) << "a new load starts at once";
  // Passes the 15 s limit for a show to begin, which the Shown event must have ended.
  world.RunSeconds(20);
  EXPECT_THAT(world.log, Not(Contains("rewarded display Failed")));
}

TEST(AdSystemRekindlerTest, ALoadThatNeverAnswersFailsAfterTenAndIsRetriedFiveLater) {
  AdSystemWorld world;
  world.provider.loadDelay = -1;
  world.ads.Initialize();
  world.RunSeconds(5.1);  // connected: both kinds requested
  EXPECT_EQ(1, world.provider.rewardedLoads);
  // The loads start at 5 s, so their limit ends at 15 s; this stops at 14.9 s and the next step at
  // 15.1 s.
  world.RunSeconds(9.8);
  EXPECT_FALSE(world.Heard("rewarded buffer Failed"));
  world.RunSeconds(0.2);
  EXPECT_TRUE(world.Heard("rewarded buffer Failed"));
  EXPECT_TRUE(world.Heard("interstitial buffer Failed"));
  EXPECT_TRUE(world.ads.Rekindler()->RewardedReloadPending());
  // The retry is due 5 s after the failure, at 20 s. The clock stands at 19.9 s here and at 20.1 s
  // after the next step.
  world.RunSeconds(4.8);
  EXPECT_EQ(1, world.provider.rewardedLoads);
  world.RunSeconds(0.2);
  EXPECT_EQ(2, world.provider.rewardedLoads);
  EXPECT_EQ(2, world.provider.interstitialRequests);
}

TEST(AdSystemRekindlerTest, TwoTimeOutsOfOneKindWhileAReloadWaitsReloadOnce) {
  // The load fails at 11 s and sets a reload for 16 s; the show fails at 15.5 s, while that reload
  // is still waiting. A second reload of its own would come at 20.5 s.
  AdSystemWorld world;
  world.provider.connectDelay = 1;
  world.provider.loadDelay = -1;
  world.provider.showDelay = -1;
  world.ads.Initialize();
  world.RunSeconds(0.5);
  world.ads.ShowRewardedVideo();  // its play time-out ends at 15.5
  world.RunSeconds(0.6);          // connected at 1: the load's time-out ends at 11
  EXPECT_EQ(1, world.provider.rewardedLoads);
  world.RunSeconds(14.7);  // 15.8: both timed out, the reload waits until 16
  EXPECT_EQ(1, world.CountOf("rewarded buffer Failed"));
  EXPECT_EQ(1, world.CountOf("rewarded display Failed"));
  EXPECT_EQ(1, world.provider.rewardedLoads);
  world.RunSeconds(0.5);
  EXPECT_EQ(2, world.provider.rewardedLoads);
  // Ends at 21.3 s, past 20.5 s, so a separate reload for the failed show would be counted. The
  // load begun at 16 s runs out only at 26 s and cannot disturb the result.
  world.RunSeconds(5);
  EXPECT_EQ(2, world.provider.rewardedLoads);
}

TEST(AdSystemRekindlerTest, OnlyAnInterstitialThatNeverShowsGetsASyntheticDismissal) {
  // The ad either appears after 0.5 s or never. Only in the second case does the 15 s limit run
  // out, and the listener then gets a dismissal so that it is not left waiting.
  for (bool shows : {true, false}) {
    AdSystemWorld world;
    world.provider.showDelay = shows ? 0.5f : -1.0f;
    world.ads.Initialize();
    world.RunSeconds(8);
    world.log.clear();
    world.ads.Interstitial().Show();
    world.RunSeconds(14.9);
    EXPECT_EQ(shows ? std::vector<std::string>{"interstitial interaction Shown"}
                    : std::vector<std::string>{},
              world.log);
    // Crosses the 15 s limit, from 14.9 s to 15.1 s after Show.
    world.RunSeconds(0.2);
    if (shows) {
      // An ad already on screen may stay there past the limit; the only dismissal is the one the
      // test sends.
      world.RunSeconds(15);
      world.provider.TheInterstitial().Dismiss();
      EXPECT_THAT(world.log, ElementsAre("interstitial interaction Shown",
                                         "interstitial interaction Dismissed"));
    } else {
      EXPECT_THAT(world.log, ElementsAre("interstitial interaction Dismissed"));
    }
  }
}

TEST(AdSystemRekindlerTest, AReloadWhileDisconnectedRestartsTheProviderInstead) {
  AdSystemWorld world;
  world.ads.Initialize();
  world.RunSeconds(1);
  // The first start-up is still in progress, so the load request becomes a restart at 1 s. The new
  // attempt connects at 6 s.
  world.ads.RewardedVideo().Load();
  EXPECT_EQ(0, world.provider.rewardedLoads);
  EXPECT_EQ(2, world.provider.initializeCount);
  // At 5.9 s the abandoned first attempt would already have connected at 5 s and started loads;
  // none may have begun.
  world.RunSeconds(4.9);
  EXPECT_EQ(0, world.provider.rewardedLoads);
  world.RunSeconds(0.2);  // the restart connects
  // Connecting requests each kind once, and the earlier call to Load adds no second request.
  EXPECT_EQ(1, world.provider.rewardedLoads);
  EXPECT_EQ(1, world.provider.interstitialRequests);
}

TEST(AdSystemRekindlerTest, AProviderThatNeverStartsGetsFailedAndARestartEveryTwentySeconds) {
  AdSystemWorld world;
  world.provider.connectDelay = -1;
  world.ads.Initialize();
  // Stops just short of the 20 s limit, before which the listener hears nothing.
  world.RunSeconds(19.9);
  EXPECT_THAT(world.log, IsEmpty());
  world.RunSeconds(0.2);
  EXPECT_THAT(world.log, ElementsAre("not busy", "init Failed"));
  EXPECT_EQ(2, world.provider.initializeCount);
  // The restart at 20 s gets a full limit of its own, so the third attempt comes at 40 s and the
  // check is made at 40.1 s.
  world.RunSeconds(20);
  EXPECT_EQ(3, world.provider.initializeCount);
}

TEST(AdSystemRekindlerTest, AReportedStartUpFailureIsPassedOnWithoutARestart) {
  AdSystemWorld world;
  world.provider.connectResult = SdkInitializationResult::Failed;
  world.ads.Initialize();
  // The failure is reported at 5 s and must end the start-up wait. Otherwise restarts would follow
  // at 20 s and 40 s, within this minute.
  world.RunSeconds(60);
  EXPECT_THAT(world.log, ElementsAre("init Failed"));
  EXPECT_EQ(1, world.provider.initializeCount);
  EXPECT_EQ(0, world.provider.rewardedLoads);
}

TEST(AdSystemRekindlerTest, ABannerTimeOutReportsFailedAndIsNotRetried) {
  AdSystemWorld world;
  world.ads.Initialize();
  world.RunSeconds(8);
  // Switched off only after the start-up loads are done, so the banner is the one request left
  // without an answer.
  world.provider.loadDelay = -1;
  world.log.clear();
  world.ads.Banner().LoadAndShowBanner(BannerPositionType::BottomLeft, MaxAdSize::Width728Height90);
  // The rekindler keeps the position of the request while the banner load is outstanding.
  EXPECT_EQ(BannerPositionType::BottomLeft, world.ads.Rekindler()->PendingBanner().location);
  world.RunSeconds(10.1);
  EXPECT_THAT(world.log, ElementsAre("banner buffer Failed"));
  // Far longer than the 5 s after which the other two kinds are retried, so a banner retry would
  // be counted.
  world.RunSeconds(30);
  EXPECT_EQ(1, world.provider.bannerLoads);
}

TEST(AdSystemRekindlerTest, TheProvidersOwnStateUpdatesAreNotPassedOn) {
  AdSystemWorld world;
  // Gives the provider a listener, without which ReportState would do nothing and the test would
  // prove nothing. Time does not advance, so no start-up result enters the log.
  world.ads.Initialize();
  world.provider.ReportState(true);
  world.provider.ReportState(false);
  EXPECT_THAT(world.log, IsEmpty());
}

// A provider breaking the rule "report later" must not send the rekindler into endless
// retries on one stack.
TEST(AdSystemRekindlerTest, AFailureReportedFromInsideTheLoadWaitsForTheDelayedReload) {
  AdSystemWorld world;
  // The start-up still goes through a timer, even with no delay, so time has to advance before the
  // first loads.
  world.provider.connectDelay = 0;
  world.provider.failInsideLoad = true;
  world.ads.Initialize();
  world.RunSeconds(0.1);
  // One call of each kind: the failure reported inside the call has not led to another load at
  // once. The delayed retry follows about 5 s later and brings each count to 2.
  EXPECT_EQ(1, world.provider.rewardedLoads);
  EXPECT_EQ(1, world.provider.interstitialRequests);
  world.RunSeconds(5);
  EXPECT_EQ(2, world.provider.rewardedLoads);
  EXPECT_EQ(2, world.provider.interstitialRequests);
}

}  // namespace
}  // namespace tarvo::Commons::Advertisements
