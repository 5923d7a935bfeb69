/*
 * Gives concrete banner, interstitial and rewarded video classes a place to hold their callbacks,
 * and leaves loading and showing to them. An AdSystemProviderBase owns one object of each kind,
 * made in its Setup. The callback signatures match its Set...Event methods, so an event can travel
 * from a concrete class through the callback to the provider and on to the provider's listener.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "commons/advertisements/IAdProviders.h"

namespace tarvo::Commons::Advertisements {

// Bases of the per-kind providers of an ad provider. Each keeps the callbacks given to its
// constructor, through which a concrete provider reports its events.

class BannerProviderBase : public IBannerProvider {
 public:
  using BannerPositionType = Advertisements::BannerPositionType;
  using BannerType = Advertisements::BannerType;
  using MaxAdSize = Advertisements::MaxAdSize;
  using BannerInteractionEvents = Advertisements::BannerInteractionEvents;
  using BannerBufferEvents = Advertisements::BannerBufferEvents;
  using InteractionCallback = std::function<void(BannerInteractionEvents)>;
  using BufferCallback = std::function<void(BannerBufferEvents)>;

  // The parameters share the members' names: inside the parentheses the name means the parameter,
  // so each callback is moved from argument to member. An empty callback is accepted here, but
  // calling it throws std::bad_function_call.
  BannerProviderBase(InteractionCallback onBannerInteractionCallback,
                     BufferCallback onBannerBufferEvent)
      : onBannerInteractionCallback(std::move(onBannerInteractionCallback)),
        onBannerBufferEvent(std::move(onBannerBufferEvent)) {}

  bool IsShown() const override { return isShown; }

 protected:
  // Changes only the flag that IsShown returns. It neither shows a banner nor reports an event, so
  // a concrete class must keep it in step with what is on screen.
  void SetIsShown(bool shown) { isShown = shown; }

  InteractionCallback onBannerInteractionCallback;
  BufferCallback onBannerBufferEvent;

 private:
  bool isShown = false;
};

// No shown flag is kept here, since IInterstitialProvider has no such query. Request, Show and
// IsAvailable stay abstract.
class InterstitialProviderBase : public IInterstitialProvider {
 public:
  using InterstitialInteractionEvents = Advertisements::InterstitialInteractionEvents;
  using InterstitialBufferEvents = Advertisements::InterstitialBufferEvents;
  using InteractionCallback = std::function<void(InterstitialInteractionEvents)>;
  using BufferCallback = std::function<void(InterstitialBufferEvents)>;

  InterstitialProviderBase(InteractionCallback onInterstitialInteractionCallback,
                           BufferCallback onInterstitialBufferEvent)
      : onInterstitialInteractionCallback(std::move(onInterstitialInteractionCallback)),
        onInterstitialBufferEvent(std::move(onInterstitialBufferEvent)) {}

 protected:
  InteractionCallback onInterstitialInteractionCallback;
  BufferCallback onInterstitialBufferEvent;
};

class RewardedVideoProvider : public IRewardedVideoProvider {
 public:
  using RewardedVideoDisplayEvents = Advertisements::RewardedVideoDisplayEvents;
  using RewardedVideoInteractionEvents = Advertisements::RewardedVideoInteractionEvents;
  using RewardedVideoBufferEvents = Advertisements::RewardedVideoBufferEvents;
  using DisplayCallback = std::function<void(RewardedVideoDisplayEvents)>;
  using InteractionCallback = std::function<void(RewardedVideoInteractionEvents)>;
  using BufferCallback = std::function<void(RewardedVideoBufferEvents)>;
  using RewardCallback = std::function<void(const std::string& rewardName, float amount)>;

  RewardedVideoProvider(DisplayCallback onRewardedVideoDisplayCallback,
                        InteractionCallback onRewardedVideoInteractionCallback,
                        BufferCallback onRewardedVideoBufferEventCallback,
                        RewardCallback onRewardAcquiredCallback)
      : onRewardedVideoDisplayCallback(std::move(onRewardedVideoDisplayCallback)),
        onRewardedVideoInteractionCallback(std::move(onRewardedVideoInteractionCallback)),
        onRewardedVideoBufferEventCallback(std::move(onRewardedVideoBufferEventCallback)),
        onRewardAcquiredCallback(std::move(onRewardAcquiredCallback)) {}

 protected:
  DisplayCallback onRewardedVideoDisplayCallback;
  InteractionCallback onRewardedVideoInteractionCallback;
  // When these events reach AdSystemRekindler, a Failed sent from inside Load leads to a delayed
  // retry, and one sent later to an immediate one.
  BufferCallback onRewardedVideoBufferEventCallback;
  // Rewards have their own path, apart from the display events: a Closed event carries no name or
  // amount.
  RewardCallback onRewardAcquiredCallback;
};

}  // namespace tarvo::Commons::Advertisements
