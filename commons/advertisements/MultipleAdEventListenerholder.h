#pragma once

#include <vector>

#include "commons/advertisements/IAdSystemListener.h"

namespace tarvo::Commons::Advertisements {

// Broadcasts every ad event to its listeners, from the last added to the first, so that a
// listener may remove itself while it is being called. Adding during a broadcast is not
// supported. Listeners are not owned and must be removed before they go.
class MultipleAdEventListenerholder final : public IAdSystemListener {
 public:
  // Appends it unless it is in the list already.
  void Add(IAdSystemListener* listener);
  // Throws AdSystemError when it is not in the list.
  void Remove(IAdSystemListener* listener);
  std::size_t Count() const { return listeners.size(); }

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

 private:
  template <class F>
  void Broadcast(F&& call);

  std::vector<IAdSystemListener*> listeners;
};

}  // namespace tarvo::Commons::Advertisements
