/*
 * Forwards each ad request and query to a rekindler that Initialize builds from the subclass's
 * provider and the listener holder. Listeners() has to be called first, then Initialize; until
 * then the rekindler is null and each forwarding method checks for that.
 */
#include "commons/advertisements/AdSystemBase.h"

#include "commons/advertisements/AdSystemError.h"

namespace tarvo::Commons::Advertisements {

AdSystemBase::AdSystemBase() = default;

// The rekindler goes first: it releases the provider, which may still hold it as listener.
AdSystemBase::~AdSystemBase() {
  rekindler.reset();
}

void AdSystemBase::Initialize() {
  if (listeners == nullptr)
    throw AdSystemError("No event listeners set. Initialization callback might be lost.");
  AdSystemProviderBase& provider = GetAdSystemProvider();
  // On a repeated Initialize the old rekindler lets go of the provider before the new one is
  // built, so the two never overlap.
  rekindler.reset();
  rekindler = std::make_unique<AdSystemRekindler>(provider, *listeners);
  // Runs after the member is set, so a listener that calls back into this object during start-up
  // finds the rekindler.
  rekindler->Initialize();
}

MultipleAdEventListenerholder& AdSystemBase::Listeners() {
  if (listeners == nullptr) listeners = std::make_unique<MultipleAdEventListenerholder>();
  return *listeners;
}

bool AdSystemBase::IsConnected() const {
  return rekindler != nullptr && rekindler->IsConnected();
}

// A call made before Initialize is dropped, not queued, so the caller has to ask again afterwards.
void AdSystemBase::LoadAndShowBanner(BannerPositionType location, MaxAdSize maxAdSize) {
  if (rekindler != nullptr) rekindler->LoadAndShowBanner(location, maxAdSize);
}
void AdSystemBase::HideBanner() {
  if (rekindler != nullptr) rekindler->HideBanner();
}
bool AdSystemBase::IsBannerAvailable() const {
  return rekindler != nullptr && rekindler->IsBannerAvailable();
}
bool AdSystemBase::IsBannerShown() const {
  return rekindler != nullptr && rekindler->IsBannerShown();
}
void AdSystemBase::ShowRewardedVideo() {
  if (rekindler != nullptr) rekindler->ShowRewardedVideo();
}
void AdSystemBase::LoadRewardedVideo() {
  if (rekindler != nullptr) rekindler->LoadRewardedVideo();
}
bool AdSystemBase::IsRewardedVideoAvailable() const {
  return rekindler != nullptr && rekindler->IsRewardedVideoAvailable();
}
void AdSystemBase::RequestInterstitial() {
  if (rekindler != nullptr) rekindler->RequestInterstitial();
}
void AdSystemBase::ShowInterstitial() {
  if (rekindler != nullptr) rekindler->ShowInterstitial();
}
bool AdSystemBase::IsInterstitialAvailable() const {
  return rekindler != nullptr && rekindler->IsInterstitialAvailable();
}

}  // namespace tarvo::Commons::Advertisements
