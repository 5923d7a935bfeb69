/*
 * Runs a stub ad system from a scene component and keeps a text record of what it reports. Start
 * creates the system, subscribes and initializes; from then on control comes back through the
 * listener callbacks, which all pass through Note. Two of them also act: a successful
 * initialization requests the banner, and a loaded rewarded video is shown. One flag for each of
 * these keeps it to a single time per component. OnDestroy undoes Start in reverse order.
 */
#include "commons/advertisements/StubAdSystemExample.h"

#include <cstdio>
#include <utility>

#include "commons/advertisements/StubAdSystemView.h"
#include "commons/utility/DebugWrapper.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Advertisements {

StubAdSystem::StubAdSystem() : provider(MakeStubAdSystemProvider()) {}
StubAdSystem::~StubAdSystem() = default;

// Binds just the two settings; the event record and the two flags are run state and stay out.
void StubAdSystemExample::Reflect(platform::content::TypeBuilder<StubAdSystemExample>& b) {
  b.Field("bannerPosition", &StubAdSystemExample::bannerPosition)
      .Field("showRewardedWhenLoaded", &StubAdSystemExample::showRewardedWhenLoaded);
}

void StubAdSystemExample::Start() {
  ads = std::make_unique<StubAdSystem>();
  // Subscribed before Initialize, so that nothing reported during initialization is missed.
  ads->Listeners().Add(this);
  ads->Initialize();
}

void StubAdSystemExample::OnDestroy() {
  // ads is still null if Start never ran. The raw pointer to this has to leave the listener list
  // while the system still exists, hence before the reset.
  if (ads != nullptr) ads->Listeners().Remove(this);
  ads.reset();
}

void StubAdSystemExample::Note(std::string what) {
  Utility::TVLogger::Log("ads: " + what, this);
  // Moved only after the log line above has read the string.
  events.push_back(std::move(what));
}

void StubAdSystemExample::OnRewardEvent(const std::string& rewardName, float amount) {
  char text[96];
  // The output is cut to fit 96 bytes with its terminator, so a long reward name loses its tail.
  // The stub's reward gives "reward Test Reward 5.1".
  std::snprintf(text, sizeof text, "reward %s %.1f", rewardName.c_str(), amount);
  Note(text);
}
void StubAdSystemExample::OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) {
  Note("rewarded buffer " + std::string(ToString(e)));
  if (e == RewardedVideoBufferEvents::Loaded && showRewardedWhenLoaded && !rewardedShown) {
    // Set before the call, so a later Loaded, for example from a reload, does not show a second
    // video.
    rewardedShown = true;
    ads->RewardedVideo().Show();
  }
}
void StubAdSystemExample::OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) {
  Note("rewarded interaction " + std::string(ToString(e)));
}
void StubAdSystemExample::OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) {
  Note("rewarded display " + std::string(ToString(e)));
}
void StubAdSystemExample::OnInterstitialBufferEvent(InterstitialBufferEvents e) {
  Note("interstitial buffer " + std::string(ToString(e)));
}
void StubAdSystemExample::OnInterstitialInteractionEvent(InterstitialInteractionEvents e) {
  Note("interstitial interaction " + std::string(ToString(e)));
}
void StubAdSystemExample::OnBannerBufferEvent(BannerBufferEvents e) {
  Note("banner buffer " + std::string(ToString(e)));
}
void StubAdSystemExample::OnBannerInteractionEvent(BannerInteractionEvents e) {
  Note("banner interaction " + std::string(ToString(e)));
}
void StubAdSystemExample::OnSystemInitializationResult(SdkInitializationResult result) {
  Note("init " + std::string(ToString(result)));
  // Asked before the connection, the banner would only restart the provider.
  if (result == SdkInitializationResult::Success && !bannerRequested) {
    bannerRequested = true;
    ads->Banner().LoadAndShowBanner(bannerPosition);
  }
}
void StubAdSystemExample::OnSystemStateUpdate(bool isBusy) {
  Note(isBusy ? "busy" : "not busy");
}

void RegisterAdvertisementTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  // The numbers are the enumerators' stored values, so they must stay in step with
  // BannerPositionType.
  registry.RegisterEnum<BannerPositionType>(
      "tarvo.Commons.Advertisements.BannerProviderBase.BannerPositionType", {{"TopLeft", 0},
                                                                             {"TopCenter", 1},
                                                                             {"TopRight", 2},
                                                                             {"Centered", 3},
                                                                             {"BottomLeft", 4},
                                                                             {"BottomCenter", 5},
                                                                             {"BottomRight", 6}});
  registry.Register<StubAdSystemExample>("tarvo.Commons.Advertisements.StubAdSystemExample");
}

}  // namespace tarvo::Commons::Advertisements
