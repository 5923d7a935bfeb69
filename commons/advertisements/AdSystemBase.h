#pragma once

#include <memory>

#include "commons/advertisements/AdSystemProviderBase.h"
#include "commons/advertisements/AdSystemRekindler.h"
#include "commons/advertisements/IAdProviders.h"
#include "commons/advertisements/MultipleAdEventListenerholder.h"

namespace tarvo::Commons::Advertisements {

// The facade a game subclasses to name its provider. Callers load and show ads through the
// three kinds' interfaces (Banner(), Interstitial(), RewardedVideo()) and hear what happened
// through the listeners added to Listeners(). Every operation goes through the rekindler, so
// ads are retried and reloaded by themselves; before Initialize they do nothing and report
// unavailable.
class AdSystemBase {
 public:
  AdSystemBase();
  virtual ~AdSystemBase();
  AdSystemBase(const AdSystemBase&) = delete;
  AdSystemBase& operator=(const AdSystemBase&) = delete;

  // Throws AdSystemError when nobody has read Listeners() yet (the start-up result would reach
  // no one). Needs a loaded TimerUtility.
  void Initialize();

  // Made on first read.
  MultipleAdEventListenerholder& Listeners();
  // False before Initialize.
  bool IsConnected() const;

  IBannerProvider& Banner() { return bannerFace; }
  IInterstitialProvider& Interstitial() { return interstitialFace; }
  IRewardedVideoProvider& RewardedVideo() { return rewardedFace; }

  virtual void LoadAndShowBanner(BannerPositionType location,
                                 MaxAdSize maxAdSize = MaxAdSize::Width320Height50);
  virtual void HideBanner();
  virtual bool IsBannerAvailable() const;
  virtual bool IsBannerShown() const;
  virtual void ShowRewardedVideo();
  virtual void LoadRewardedVideo();
  virtual bool IsRewardedVideoAvailable() const;
  virtual void RequestInterstitial();
  virtual void ShowInterstitial();
  virtual bool IsInterstitialAvailable() const;

  AdSystemRekindler* Rekindler() const { return rekindler.get(); }

 protected:
  // The provider to use; it must outlive the ad system.
  virtual AdSystemProviderBase& GetAdSystemProvider() = 0;

 private:
  class BannerFace final : public IBannerProvider {
   public:
    explicit BannerFace(AdSystemBase& s) : system(s) {}
    void LoadAndShowBanner(BannerPositionType location, MaxAdSize maxAdSize) override {
      system.LoadAndShowBanner(location, maxAdSize);
    }
    void HideBanner() override { system.HideBanner(); }
    bool IsAvailable() const override { return system.IsBannerAvailable(); }
    bool IsShown() const override { return system.IsBannerShown(); }

   private:
    AdSystemBase& system;
  };
  class InterstitialFace final : public IInterstitialProvider {
   public:
    explicit InterstitialFace(AdSystemBase& s) : system(s) {}
    void Request() override { system.RequestInterstitial(); }
    void Show() override { system.ShowInterstitial(); }
    bool IsAvailable() const override { return system.IsInterstitialAvailable(); }

   private:
    AdSystemBase& system;
  };
  class RewardedFace final : public IRewardedVideoProvider {
   public:
    explicit RewardedFace(AdSystemBase& s) : system(s) {}
    void Show() override { system.ShowRewardedVideo(); }
    void Load() override { system.LoadRewardedVideo(); }
    bool IsAvailable() const override { return system.IsRewardedVideoAvailable(); }

   private:
    AdSystemBase& system;
  };

  std::unique_ptr<MultipleAdEventListenerholder> listeners;
  std::unique_ptr<AdSystemRekindler> rekindler;
  BannerFace bannerFace{*this};
  InterstitialFace interstitialFace{*this};
  RewardedFace rewardedFace{*this};
};

}  // namespace tarvo::Commons::Advertisements
