#pragma once

#include <memory>
#include <string>

#include "commons/advertisements/AdSystemProviderBase.h"
#include "commons/advertisements/IAdSystemListener.h"
#include "commons/timer/TimeoutHandler.h"

namespace tarvo::Commons::Advertisements {

// Keeps a provider alive and its ads loaded: every load, show and start-up is guarded by a
// time-out (seconds of scaled time, on the timer service); a failed or timed-out load is
// retried; an ad shown and closed is reloaded at once; a provider found disconnected is
// restarted. It is the provider's listener and passes every report on to its own listener,
// adding synthetic failures when a time-out expires. Needs a loaded TimerUtility.
//
// It serves the three ad kinds under their own names (ShowInterstitial, ShowRewardedVideo...),
// since the kinds' interfaces share operation names; AdSystemBase presents them as the
// interfaces.
class AdSystemRekindler final : public IAdSystemListener {
 public:
  static constexpr float REWARDED_VIDEO_LOAD_TIMEOUT = 10.0f;
  static constexpr float REWARDED_VIDEO_SHOW_TIMEOUT = 15.0f;
  static constexpr float INTERSTITIAL_LOAD_TIMEOUT = 10.0f;
  static constexpr float INTERSTITIAL_PLAY_TIMEOUT = 15.0f;
  static constexpr float BANNER_LOAD_TIMEOUT = 10.0f;
  static constexpr float SYSTEM_INITIALIZATION_TIMEOUT = 20.0f;
  static constexpr float REWARDED_RELOAD_DELAY = 5.0f;
  static constexpr float INTERSTITIAL_RELOAD_DELAY = 5.0f;

  static constexpr const char* kSystemInitializationCue = "SystemInitializationCue";
  static constexpr const char* kRewardedReloadCue = "RewardedReloadCue";
  static constexpr const char* kRewardedPlayCue = "RewardedPlayCue";
  static constexpr const char* kInterstitialReloadCue = "InterstitialReloadCue";
  static constexpr const char* kInterstitialPlayCue = "InterstitialPlayCue";
  static constexpr const char* kBannerReloadCue = "BannerReloadCue";

  struct PendingBannerParameters {
    BannerPositionType location = BannerPositionType::TopCenter;
    MaxAdSize maxAdSize = MaxAdSize::Width320Height50;
  };

  // The listener must outlive the rekindler; the provider may go first, after which the
  // rekindler must only be destroyed.
  AdSystemRekindler(AdSystemProviderBase& adSystem, IAdSystemListener& listener);
  // Releases the provider and cancels the pending delayed reloads, so nothing calls back into
  // a rekindler that is gone.
  ~AdSystemRekindler() override;
  AdSystemRekindler(const AdSystemRekindler&) = delete;
  AdSystemRekindler& operator=(const AdSystemRekindler&) = delete;

  // Arms the start-up time-out, then starts the provider.
  void Initialize();
  bool IsConnected() const;

  // Banner: stores the request for reloads, then reloads. The rest goes straight to the
  // provider's banner (false / nothing before the provider's set-up).
  void LoadAndShowBanner(BannerPositionType location,
                         MaxAdSize maxAdSize = MaxAdSize::Width320Height50);
  void HideBanner();
  bool IsBannerShown() const;
  bool IsBannerAvailable() const;

  // Interstitial: Request reloads; Show arms the play time-out and shows.
  void RequestInterstitial();
  void ShowInterstitial();
  bool IsInterstitialAvailable() const;

  // Rewarded video: Load reloads; Show reports busy, arms the play time-out and shows.
  void LoadRewardedVideo();
  void ShowRewardedVideo();
  bool IsRewardedVideoAvailable() const;

  void OnRewardEvent(const std::string& rewardName, float amount) override;
  void OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) override;
  void OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) override;
  void OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) override;
  void OnInterstitialBufferEvent(InterstitialBufferEvents e) override;
  void OnInterstitialInteractionEvent(InterstitialInteractionEvents e) override;
  void OnBannerBufferEvent(BannerBufferEvents e) override;
  void OnBannerInteractionEvent(BannerInteractionEvents e) override;
  void OnSystemInitializationResult(SdkInitializationResult result) override;
  // Ignored: the busy state the listener sees comes from the rekindler alone.
  void OnSystemStateUpdate(bool isBusy) override;

  const PendingBannerParameters& PendingBanner() const { return pendingBannerParameters; }
  bool RewardedReloadPending() const { return !rewardedReloadDelayExpectedTimerID.empty(); }
  bool InterstitialReloadPending() const { return !interstitialReloadDelayExpectedTimerID.empty(); }

 private:
  void ReloadRewardedVideo();
  void ReloadInterstitial();
  void ReloadBanner();
  void RestartSystem();
  void WaitForReloadRewarded();
  void WaitForReloadInterstitial();
  void OnReloadDelayElapsed(const std::string& id);

  void OnSystemInitializationTimeout(const std::string& cue);
  void OnRewardedVideoTimeout(const std::string& cue);
  void OnInterstitialTimeout(const std::string& cue);
  void OnBannerTimeout(const std::string& cue);

  AdSystemProviderBase& adSystem;
  std::weak_ptr<const void> adSystemLifetime;
  IAdSystemListener& listener;
  Utility::TimeoutHandler rewardedLoadTimeout;
  Utility::TimeoutHandler rewardedPlayTimeout;
  Utility::TimeoutHandler interstitialLoadTimeout;
  Utility::TimeoutHandler interstitialPlayTimeout;
  Utility::TimeoutHandler bannerLoadTimeout;
  Utility::TimeoutHandler systemInitializationTimeout;
  PendingBannerParameters pendingBannerParameters;
  std::string rewardedReloadDelayExpectedTimerID;
  std::string interstitialReloadDelayExpectedTimerID;
  // Inside the provider's load request: a failure reported from there waits for the delayed
  // reload instead of retrying at once.
  bool loadingRewarded = false;
  bool loadingInterstitial = false;
};

}  // namespace tarvo::Commons::Advertisements
