#pragma once

#include "commons/advertisements/AdEnums.h"

namespace tarvo::Commons::Advertisements {

class IBannerProvider {
 public:
  virtual ~IBannerProvider() = default;
  virtual void LoadAndShowBanner(BannerPositionType location,
                                 MaxAdSize maxAdSize = MaxAdSize::Width320Height50) = 0;
  virtual void HideBanner() = 0;
  virtual bool IsAvailable() const = 0;
  virtual bool IsShown() const = 0;
};

class IInterstitialProvider {
 public:
  virtual ~IInterstitialProvider() = default;
  // Loads an interstitial; the outcome comes later as a buffer event.
  virtual void Request() = 0;
  virtual void Show() = 0;
  virtual bool IsAvailable() const = 0;
};

class IRewardedVideoProvider {
 public:
  virtual ~IRewardedVideoProvider() = default;
  virtual void Show() = 0;
  // Loads a rewarded video; the outcome comes later as a buffer event.
  virtual void Load() = 0;
  virtual bool IsAvailable() const = 0;
};

}  // namespace tarvo::Commons::Advertisements
