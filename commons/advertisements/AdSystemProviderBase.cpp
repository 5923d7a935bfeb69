/*
 * Stores one network's ad unit ids, has its ad objects built once and relays its reports to a
 * single listener. A concrete provider supplies Setup, which the first Initialize runs; after
 * that, Initialize only swaps the listener and Release clears it. The Set...Event methods are the
 * way back: they pass an event on while a listener is set and drop it otherwise.
 */
#include "commons/advertisements/AdSystemProviderBase.h"

#include <utility>

#include "commons/advertisements/AdSystemError.h"

namespace tarvo::Commons::Advertisements {

AdSystemProviderBase::AdUnits::AdUnits(std::string rewardedAdUnit_, std::string interstitialAdUnit_,
                                       std::string bannerAdUnit_) {
  // One id is enough, but the provider constructor's three empty defaults end up here too, so
  // creating a provider with no arguments throws.
  if (rewardedAdUnit_.empty() && interstitialAdUnit_.empty() && bannerAdUnit_.empty())
    throw AdSystemError("You must provide at least one adUnitID for system to work properly.");
  rewardedAdUnit = std::move(rewardedAdUnit_);
  interstitialAdUnit = std::move(interstitialAdUnit_);
  bannerAdUnit = std::move(bannerAdUnit_);
}

const std::string& AdSystemProviderBase::AdUnits::UnitID() const {
  if (HasRewardedVideo()) return rewardedAdUnit;
  if (HasInterstitial()) return interstitialAdUnit;
  return bannerAdUnit;
}

AdSystemProviderBase::AdSystemProviderBase(std::string rewardedAdUnitID,
                                           std::string interstitialAdUnitID,
                                           std::string bannerAdUnitID)
    : adUnitIDs(std::move(rewardedAdUnitID), std::move(interstitialAdUnitID),
                std::move(bannerAdUnitID)) {}

AdSystemProviderBase::~AdSystemProviderBase() = default;

void AdSystemProviderBase::Initialize(IAdSystemListener* listener_) {
  // The flag is set after Setup returns, so a Setup that throws runs again on the next call.
  if (!hasSetup) {
    Setup();
    hasSetup = true;
  }
  // Stored after Setup, so an event reported from within the first Setup finds no listener and is
  // dropped.
  listener = listener_;
}

void AdSystemProviderBase::Release() {
  // hasSetup and the ad objects stay, so a later Initialize resumes without a second Setup.
  listener = nullptr;
}

void AdSystemProviderBase::SetRewardEvent(const std::string& rewardName, float amount) {
  if (listener != nullptr) listener->OnRewardEvent(rewardName, amount);
}
void AdSystemProviderBase::SetRewardedVideoBufferEvent(RewardedVideoBufferEvents e) {
  if (listener != nullptr) listener->OnRewardedVideoBufferEvent(e);
}
void AdSystemProviderBase::SetRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) {
  if (listener != nullptr) listener->OnRewardedVideoInteractionEvent(e);
}
void AdSystemProviderBase::SetRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) {
  if (listener != nullptr) listener->OnRewardedVideoDisplayEvent(e);
}
void AdSystemProviderBase::SetInterstitialBufferEvent(InterstitialBufferEvents e) {
  if (listener != nullptr) listener->OnInterstitialBufferEvent(e);
}
void AdSystemProviderBase::SetInterstitialInteractionEvent(InterstitialInteractionEvents e) {
  if (listener != nullptr) listener->OnInterstitialInteractionEvent(e);
}
void AdSystemProviderBase::SetBannerBufferEvent(BannerBufferEvents e) {
  if (listener != nullptr) listener->OnBannerBufferEvent(e);
}
void AdSystemProviderBase::SetBannerInteractionEvent(BannerInteractionEvents e) {
  if (listener != nullptr) listener->OnBannerInteractionEvent(e);
}

}  // namespace tarvo::Commons::Advertisements
