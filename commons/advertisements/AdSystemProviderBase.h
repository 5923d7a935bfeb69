#pragma once

#include <memory>
#include <string>

#include "commons/advertisements/IAdSystemListener.h"
#include "commons/advertisements/ProviderBases.h"

namespace tarvo::Commons::Advertisements {

// One ad network behind the ad system: a provider object per ad kind, made by Setup on the
// first Initialize, and a listener it reports to. The rekindler releases and initializes it
// again whenever it restarts it; the per-kind providers survive that.
class AdSystemProviderBase {
 public:
  using SdkInitializationResult = Advertisements::SdkInitializationResult;

  // The ad unit ids of the network.
  class AdUnits {
   public:
    // Throws AdSystemError when all three are empty.
    AdUnits(std::string rewardedAdUnit, std::string interstitialAdUnit, std::string bannerAdUnit);
    const std::string& RewardedAdUnit() const { return rewardedAdUnit; }
    const std::string& InterstitialAdUnit() const { return interstitialAdUnit; }
    const std::string& BannerAdUnit() const { return bannerAdUnit; }
    bool HasRewardedVideo() const { return !rewardedAdUnit.empty(); }
    bool HasInterstitial() const { return !interstitialAdUnit.empty(); }
    bool HasBanner() const { return !bannerAdUnit.empty(); }
    // The rewarded id if set, else the interstitial id if set, else the banner id.
    const std::string& UnitID() const;

   private:
    std::string rewardedAdUnit;
    std::string interstitialAdUnit;
    std::string bannerAdUnit;
  };

  explicit AdSystemProviderBase(std::string rewardedAdUnitID = "",
                                std::string interstitialAdUnitID = "",
                                std::string bannerAdUnitID = "");
  virtual ~AdSystemProviderBase();
  AdSystemProviderBase(const AdSystemProviderBase&) = delete;
  AdSystemProviderBase& operator=(const AdSystemProviderBase&) = delete;

  // Runs Setup on the first call; stores the listener on every call. The listener must outlive
  // the provider or be released first.
  virtual void Initialize(IAdSystemListener* listener);
  // Forgets the listener.
  virtual void Release();
  virtual bool IsConnected() const = 0;
  virtual void SetIsConnected(bool connected) = 0;

  // nullptr before Setup.
  IBannerProvider* Banner() const { return banner.get(); }
  IInterstitialProvider* Interstitial() const { return interstitial.get(); }
  IRewardedVideoProvider* Rewarded() const { return rewarded.get(); }
  const AdUnits& AdUnitIDs() const { return adUnitIDs; }
  IAdSystemListener* Listener() const { return listener; }
  bool HasSetup() const { return hasSetup; }
  // Expires when the provider is destroyed: lets its listener tell whether it may still call
  // it (an ad system's own provider member goes before the ad system's base does).
  std::weak_ptr<const void> Lifetime() const { return lifetime; }

  // Reporting: each forwards to the listener, and does nothing without one.
  void SetRewardEvent(const std::string& rewardName, float amount);
  void SetRewardedVideoBufferEvent(RewardedVideoBufferEvents e);
  void SetRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e);
  void SetRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e);
  void SetInterstitialBufferEvent(InterstitialBufferEvents e);
  void SetInterstitialInteractionEvent(InterstitialInteractionEvents e);
  void SetBannerBufferEvent(BannerBufferEvents e);
  void SetBannerInteractionEvent(BannerInteractionEvents e);

 protected:
  // Makes the three per-kind providers (once).
  virtual void Setup() = 0;

  std::unique_ptr<BannerProviderBase> banner;
  std::unique_ptr<InterstitialProviderBase> interstitial;
  std::unique_ptr<RewardedVideoProvider> rewarded;

 private:
  AdUnits adUnitIDs;
  IAdSystemListener* listener = nullptr;
  bool hasSetup = false;
  std::shared_ptr<const void> lifetime = std::make_shared<int>(0);
};

}  // namespace tarvo::Commons::Advertisements
