#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commons/advertisements/AdSystemBase.h"
#include "commons/advertisements/IAdSystemListener.h"
#include "commons/advertisements/StubAdSystemProvider.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Advertisements {

// An ad system on the stub provider, the way a game would make its own.
class StubAdSystem final : public AdSystemBase {
 public:
  StubAdSystem();
  ~StubAdSystem() override;
  StubAdSystemProvider& Provider() { return *provider; }

 protected:
  AdSystemProviderBase& GetAdSystemProvider() override { return *provider; }

 private:
  std::unique_ptr<StubAdSystemProvider> provider;
};

// The library in use, as a scene component: on Start it makes a stub ad system, listens to it
// (every event goes to the log through TVLogger and into Events()) and initializes it; once
// connected it asks for a banner, and once a rewarded video is loaded it shows one when
// `showRewardedWhenLoaded` is set.
// A tester ends the ad with the overlay's buttons.
class StubAdSystemExample final : public platform::Component, public IAdSystemListener {
 public:
  BannerPositionType bannerPosition = BannerPositionType::TopCenter;
  bool showRewardedWhenLoaded = true;

  // What the example heard, in order ("init Success", "rewarded buffer Loaded", ...).
  const std::vector<std::string>& Events() const { return events; }
  StubAdSystem* AdSystem() const { return ads.get(); }

  void OnRewardEvent(const std::string& rewardName, float amount) override;
  void OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) override;
  void OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) override;
  void OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) override;
  void OnInterstitialBufferEvent(InterstitialBufferEvents e) override;
  void OnInterstitialInteractionEvent(InterstitialInteractionEvents e) override;
  void OnBannerBufferEvent(BannerBufferEvents e) override;
  void OnBannerInteractionEvent(BannerInteractionEvents e) override;
  void OnSystemInitializationResult(SdkInitializationResult result) override;
  void OnSystemStateUpdate(bool isBusy) override;

  static void Reflect(platform::content::TypeBuilder<StubAdSystemExample>& b);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Note(std::string what);

  std::unique_ptr<StubAdSystem> ads;
  std::vector<std::string> events;
  bool rewardedShown = false;
  bool bannerRequested = false;
};

// Registers the example and the ad enumerations it names with the content type registry.
void RegisterAdvertisementTypes();

}  // namespace tarvo::Commons::Advertisements
