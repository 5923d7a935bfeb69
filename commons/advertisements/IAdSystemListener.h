#pragma once

#include <string>

#include "commons/advertisements/AdEnums.h"

namespace tarvo::Commons::Advertisements {

// What an ad system reports, on the main thread.
class IAdSystemListener {
 public:
  virtual ~IAdSystemListener() = default;
  virtual void OnRewardEvent(const std::string& rewardName, float amount) = 0;
  virtual void OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) = 0;
  virtual void OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) = 0;
  virtual void OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) = 0;
  virtual void OnInterstitialBufferEvent(InterstitialBufferEvents e) = 0;
  virtual void OnInterstitialInteractionEvent(InterstitialInteractionEvents e) = 0;
  virtual void OnBannerBufferEvent(BannerBufferEvents e) = 0;
  virtual void OnBannerInteractionEvent(BannerInteractionEvents e) = 0;
  virtual void OnSystemInitializationResult(SdkInitializationResult result) = 0;
  // Busy while a rewarded video plays (the game should wait for its outcome).
  virtual void OnSystemStateUpdate(bool isBusy) = 0;
};

}  // namespace tarvo::Commons::Advertisements
