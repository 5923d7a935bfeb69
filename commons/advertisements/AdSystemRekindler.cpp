/*
 * Stands between a provider and another listener, turning lost, failed or finished ads into new
 * loads. Load requests go through the Reload methods, which restart a disconnected provider
 * instead of loading. The provider answers through the On...Event methods, which start the next
 * load where one is due and pass the event on. If no answer comes, the time-out handlers send the
 * listener a substitute event themselves and, for interstitials and rewarded videos, book a
 * delayed reload. Time-outs are set before the provider is called, since it may answer during the
 * call.
 */
#include "commons/advertisements/AdSystemRekindler.h"

#include "commons/timer/TimerUtility.h"

namespace tarvo::Commons::Advertisements {

using Utility::CountdownScope;
using Utility::TimerUtility;

// The time-out callbacks capture this, so the object must stay at one address. The weak lifetime
// is taken here, while the provider still exists, because the destructor may run after it has
// gone.
AdSystemRekindler::AdSystemRekindler(AdSystemProviderBase& adSystem_, IAdSystemListener& listener_)
    : adSystem(adSystem_),
      adSystemLifetime(adSystem_.Lifetime()),
      listener(listener_),
      rewardedLoadTimeout(REWARDED_VIDEO_LOAD_TIMEOUT,
                          [this](const std::string& cue) { OnRewardedVideoTimeout(cue); }),
      rewardedPlayTimeout(REWARDED_VIDEO_SHOW_TIMEOUT,
                          [this](const std::string& cue) { OnRewardedVideoTimeout(cue); }),
      interstitialLoadTimeout(INTERSTITIAL_LOAD_TIMEOUT,
                              [this](const std::string& cue) { OnInterstitialTimeout(cue); }),
      interstitialPlayTimeout(INTERSTITIAL_PLAY_TIMEOUT,
                              [this](const std::string& cue) { OnInterstitialTimeout(cue); }),
      bannerLoadTimeout(BANNER_LOAD_TIMEOUT,
                        [this](const std::string& cue) { OnBannerTimeout(cue); }),
      systemInitializationTimeout(SYSTEM_INITIALIZATION_TIMEOUT, [this](const std::string& cue) {
        OnSystemInitializationTimeout(cue);
      }) {}

AdSystemRekindler::~AdSystemRekindler() {
  // The lifetime is tested first because adSystem is a dangling reference once the provider is
  // destroyed. The listener test leaves alone a provider that has since been given to another
  // listener.
  if (!adSystemLifetime.expired() && adSystem.Listener() == this) adSystem.Release();
  // The timer service may be gone by now, and then there is nothing left to cancel.
  if (TimerUtility* service = TimerUtility::Instance()) {
    if (!rewardedReloadDelayExpectedTimerID.empty())
      service->CancelTimer(rewardedReloadDelayExpectedTimerID);
    if (!interstitialReloadDelayExpectedTimerID.empty())
      service->CancelTimer(interstitialReloadDelayExpectedTimerID);
  }
}

void AdSystemRekindler::Initialize() {
  // A result delivered inside Initialize resets this time-out. Set afterwards, it would outlive
  // that result and report a false failure 20 seconds later.
  systemInitializationTimeout.Set(kSystemInitializationCue);
  adSystem.Initialize(this);
}

bool AdSystemRekindler::IsConnected() const {
  return adSystem.IsConnected();
}

void AdSystemRekindler::LoadAndShowBanner(BannerPositionType location, MaxAdSize maxAdSize) {
  pendingBannerParameters = {location, maxAdSize};
  ReloadBanner();
}

void AdSystemRekindler::HideBanner() {
  if (IBannerProvider* banner = adSystem.Banner()) banner->HideBanner();
}

bool AdSystemRekindler::IsBannerShown() const {
  const IBannerProvider* banner = adSystem.Banner();
  return banner != nullptr && banner->IsShown();
}

bool AdSystemRekindler::IsBannerAvailable() const {
  const IBannerProvider* banner = adSystem.Banner();
  return banner != nullptr && banner->IsAvailable();
}

void AdSystemRekindler::RequestInterstitial() {
  ReloadInterstitial();
}

void AdSystemRekindler::ShowInterstitial() {
  interstitialPlayTimeout.Set(kInterstitialPlayCue);
  if (IInterstitialProvider* interstitial = adSystem.Interstitial()) interstitial->Show();
}

bool AdSystemRekindler::IsInterstitialAvailable() const {
  const IInterstitialProvider* interstitial = adSystem.Interstitial();
  return interstitial != nullptr && interstitial->IsAvailable();
}

void AdSystemRekindler::LoadRewardedVideo() {
  ReloadRewardedVideo();
}

void AdSystemRekindler::ShowRewardedVideo() {
  // Busy lasts until the video is Closed or Failed, or until the play or start-up time-out
  // expires. Shown alone does not end it.
  listener.OnSystemStateUpdate(true);
  rewardedPlayTimeout.Set(kRewardedPlayCue);
  if (IRewardedVideoProvider* rewarded = adSystem.Rewarded()) rewarded->Show();
}

bool AdSystemRekindler::IsRewardedVideoAvailable() const {
  const IRewardedVideoProvider* rewarded = adSystem.Rewarded();
  return rewarded != nullptr && rewarded->IsAvailable();
}

void AdSystemRekindler::ReloadRewardedVideo() {
  // The request is not queued: a restart that ends in Success loads a rewarded video and an
  // interstitial anyway.
  if (!adSystem.IsConnected()) {
    RestartSystem();
    return;
  }
  rewardedLoadTimeout.Set(kRewardedReloadCue);
  if (IRewardedVideoProvider* rewarded = adSystem.Rewarded()) {
    loadingRewarded = true;
    rewarded->Load();
    loadingRewarded = false;
  }
}

void AdSystemRekindler::ReloadInterstitial() {
  if (!adSystem.IsConnected()) {
    RestartSystem();
    return;
  }
  interstitialLoadTimeout.Set(kInterstitialReloadCue);
  if (IInterstitialProvider* interstitial = adSystem.Interstitial()) {
    loadingInterstitial = true;
    interstitial->Request();
    loadingInterstitial = false;
  }
}

void AdSystemRekindler::ReloadBanner() {
  if (!adSystem.IsConnected()) {
    RestartSystem();
    return;
  }
  bannerLoadTimeout.Set(kBannerReloadCue);
  if (IBannerProvider* banner = adSystem.Banner())
    banner->LoadAndShowBanner(pendingBannerParameters.location, pendingBannerParameters.maxAdSize);
}

void AdSystemRekindler::RestartSystem() {
  systemInitializationTimeout.Set(kSystemInitializationCue);
  adSystem.Release();
  adSystem.Initialize(this);
}

void AdSystemRekindler::WaitForReloadRewarded() {
  // A pending timer absorbs further requests: calls at 0 and 3 seconds give one reload at 5, not a
  // second one at 8.
  if (!rewardedReloadDelayExpectedTimerID.empty()) return;
  rewardedReloadDelayExpectedTimerID = TimerUtility::Instance()->RegisterTimer(
      REWARDED_RELOAD_DELAY, CountdownScope::Game,
      [this](const std::string& id) { OnReloadDelayElapsed(id); });
}

void AdSystemRekindler::WaitForReloadInterstitial() {
  if (!interstitialReloadDelayExpectedTimerID.empty()) return;
  interstitialReloadDelayExpectedTimerID = TimerUtility::Instance()->RegisterTimer(
      INTERSTITIAL_RELOAD_DELAY, CountdownScope::Game,
      [this](const std::string& id) { OnReloadDelayElapsed(id); });
}

void AdSystemRekindler::OnReloadDelayElapsed(const std::string& id) {
  if (!rewardedReloadDelayExpectedTimerID.empty() && id == rewardedReloadDelayExpectedTimerID) {
    // Cleared before the reload: Load may fail during the call and ask for another delay, which
    // WaitForReloadRewarded would ignore while the old id is still held.
    rewardedReloadDelayExpectedTimerID.clear();
    ReloadRewardedVideo();
  } else if (!interstitialReloadDelayExpectedTimerID.empty() &&
             id == interstitialReloadDelayExpectedTimerID) {
    interstitialReloadDelayExpectedTimerID.clear();
    ReloadInterstitial();
  }
}

void AdSystemRekindler::OnSystemInitializationResult(SdkInitializationResult result) {
  systemInitializationTimeout.Reset();
  // The provider must already report IsConnected when it sends Success, or these reloads would
  // restart it instead of loading. Banners are left out and load only on request.
  if (result == SdkInitializationResult::Success) {
    ReloadInterstitial();
    ReloadRewardedVideo();
  }
  listener.OnSystemInitializationResult(result);
}

void AdSystemRekindler::OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) {
  rewardedLoadTimeout.Reset();
  if (e == RewardedVideoBufferEvents::Failed) {
    // A failure reported from inside the load request would retry forever on this stack.
    if (loadingRewarded)
      WaitForReloadRewarded();
    else
      ReloadRewardedVideo();
  }
  listener.OnRewardedVideoBufferEvent(e);
}

void AdSystemRekindler::OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) {
  if (e == RewardedVideoDisplayEvents::Closed || e == RewardedVideoDisplayEvents::Failed) {
    listener.OnSystemStateUpdate(false);
    ReloadRewardedVideo();
  } else if (e == RewardedVideoDisplayEvents::Shown) {
    // The time-out guards only the start of playback, so a 30-second video is not declared failed
    // at 15.
    rewardedPlayTimeout.Reset();
  }
  listener.OnRewardedVideoDisplayEvent(e);
}

void AdSystemRekindler::OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) {
  listener.OnRewardedVideoInteractionEvent(e);
}

void AdSystemRekindler::OnRewardEvent(const std::string& rewardName, float amount) {
  listener.OnRewardEvent(rewardName, amount);
}

void AdSystemRekindler::OnInterstitialBufferEvent(InterstitialBufferEvents e) {
  interstitialLoadTimeout.Reset();
  if (e == InterstitialBufferEvents::Failed) {
    if (loadingInterstitial)
      WaitForReloadInterstitial();
    else
      ReloadInterstitial();
  }
  listener.OnInterstitialBufferEvent(e);
}

void AdSystemRekindler::OnInterstitialInteractionEvent(InterstitialInteractionEvents e) {
  if (e == InterstitialInteractionEvents::Dismissed)
    ReloadInterstitial();
  else if (e == InterstitialInteractionEvents::Shown)
    interstitialPlayTimeout.Reset();
  listener.OnInterstitialInteractionEvent(e);
}

// Banners get no retry, neither here nor on a time-out: the listener is told and has to ask again.
void AdSystemRekindler::OnBannerBufferEvent(BannerBufferEvents e) {
  bannerLoadTimeout.Reset();
  listener.OnBannerBufferEvent(e);
}

void AdSystemRekindler::OnBannerInteractionEvent(BannerInteractionEvents e) {
  listener.OnBannerInteractionEvent(e);
}

void AdSystemRekindler::OnSystemStateUpdate(bool) {}

void AdSystemRekindler::OnSystemInitializationTimeout(const std::string& cue) {
  if (cue != kSystemInitializationCue) return;
  listener.OnSystemStateUpdate(false);
  // The listener hears of the failure before the restart, because a provider that answers inside
  // Initialize would otherwise deliver the new result first.
  listener.OnSystemInitializationResult(SdkInitializationResult::Failed);
  // The restart sets the same time-out again, so a provider that stays silent is restarted at 20,
  // 40, 60 seconds and so on.
  RestartSystem();
}

void AdSystemRekindler::OnRewardedVideoTimeout(const std::string& cue) {
  if (cue == kRewardedReloadCue) {
    // Sent straight to the listener rather than through OnRewardedVideoBufferEvent, which would
    // reload at once. Here the retry waits: a load begun at 0 times out at 10 and is tried again
    // at 15.
    listener.OnRewardedVideoBufferEvent(RewardedVideoBufferEvents::Failed);
    WaitForReloadRewarded();
  } else if (cue == kRewardedPlayCue) {
    listener.OnSystemStateUpdate(false);
    listener.OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents::Failed);
    WaitForReloadRewarded();
  }
}

void AdSystemRekindler::OnInterstitialTimeout(const std::string& cue) {
  if (cue == kInterstitialReloadCue) {
    listener.OnInterstitialBufferEvent(InterstitialBufferEvents::Failed);
    WaitForReloadInterstitial();
  } else if (cue == kInterstitialPlayCue) {
    // A show that never began is reported as a dismissal, the same event as after a normal close.
    // The next load follows 5 seconds later, 20 after the Show call.
    listener.OnInterstitialInteractionEvent(InterstitialInteractionEvents::Dismissed);
    WaitForReloadInterstitial();
  }
}

void AdSystemRekindler::OnBannerTimeout(const std::string& cue) {
  if (cue == kBannerReloadCue) listener.OnBannerBufferEvent(BannerBufferEvents::Failed);
}

}  // namespace tarvo::Commons::Advertisements
