/*
 * Imitates loading and showing ads with timers in place of a network. Each load or show call
 * returns at once and does its work in a delayed action, which updates availability, reports the
 * event and, for a show, asks the view for its panel. The actions hold plain pointers to their
 * provider and rely on its alive token, which dies with it, to be skipped afterwards.
 */
#include "commons/advertisements/StubProviders.h"

#include <array>
#include <utility>

#include "commons/advertisements/StubAdTypes.h"
#include "commons/timer/TimerUtility.h"

namespace tarvo::Commons::Advertisements {
namespace {
// Runs `action` after `seconds` of scaled time unless the owner of `alive` is gone by then.
void After(float seconds, const std::shared_ptr<bool>& alive, std::function<void()> action) {
  Utility::TimerUtility::Instance()->RegisterTimer(
      seconds, Utility::CountdownScope::Game,
      [weak = std::weak_ptr<bool>(alive), action = std::move(action)](const std::string&) {
        if (!weak.expired()) action();
      });
}
}  // namespace

std::string_view ToString(ButtonTypes button) {
  constexpr std::array<std::string_view, 3> names{"Skipped", "Watched", "Timeout"};
  // The enumerators' values index the table, so its order must match theirs. A negative value such
  // as -1 turns into a huge unsigned index and also ends as "?".
  const auto i = static_cast<std::size_t>(button);
  return i < names.size() ? names[i] : std::string_view("?");
}

StubBannerProvider::StubBannerProvider(InteractionCallback onInteraction, BufferCallback onBuffer,
                                       std::function<void()> onShowBanner_,
                                       std::function<void()> onHideBanner_)
    : BannerProviderBase(std::move(onInteraction), std::move(onBuffer)),
      onShowBanner(std::move(onShowBanner_)),
      onHideBanner(std::move(onHideBanner_)) {}

void StubBannerProvider::LoadAndShowBanner(BannerPositionType, MaxAdSize) {
  After(kLoadDelay, alive, [this] {
    // Set before Loaded is reported, so a listener that asks from inside the event already sees
    // the banner as available.
    isBannerAvailable = true;
    if (onBannerBufferEvent) onBannerBufferEvent(BannerBufferEvents::Loaded);
    if (onShowBanner) onShowBanner();
    SetIsShown(true);
  });
}

void StubBannerProvider::HideBanner() {
  // Takes effect at once, without a timer, and leaves isBannerAvailable unchanged.
  SetIsShown(false);
  if (onHideBanner) onHideBanner();
}

StubInterstitialProvider::StubInterstitialProvider(InteractionCallback onInteraction,
                                                   BufferCallback onBuffer,
                                                   std::function<void()> onShow_)
    : InterstitialProviderBase(std::move(onInteraction), std::move(onBuffer)),
      onShow(std::move(onShow_)) {}

void StubInterstitialProvider::Request() {
  After(kLoadDelay, alive, [this] {
    isInterstitialAvailable = true;
    if (onInterstitialBufferEvent) onInterstitialBufferEvent(InterstitialBufferEvents::Loaded);
  });
}

void StubInterstitialProvider::Show() {
  After(kShowDelay, alive, [this] {
    if (onInterstitialInteractionCallback)
      onInterstitialInteractionCallback(InterstitialInteractionEvents::Shown);
    // Cleared after the Shown callback, so during that event IsAvailable still answers true; by
    // the time the panel appears it is false.
    isInterstitialAvailable = false;
    if (onShow) onShow();
  });
}

StubRewardedVideoProvider::StubRewardedVideoProvider(DisplayCallback onDisplay,
                                                     InteractionCallback onInteraction,
                                                     BufferCallback onBuffer,
                                                     RewardCallback onReward,
                                                     std::function<void()> onShow_)
    : RewardedVideoProvider(std::move(onDisplay), std::move(onInteraction), std::move(onBuffer),
                            std::move(onReward)),
      onShow(std::move(onShow_)) {}

void StubRewardedVideoProvider::Load() {
  // Times add up along the chain: a Load at 10 s reports Loaded at 12 s, and a Show called right
  // then puts up the panel at 12.5 s.
  After(kLoadDelay, alive, [this] {
    isAvailable = true;
    if (onRewardedVideoBufferEventCallback)
      onRewardedVideoBufferEventCallback(RewardedVideoBufferEvents::Loaded);
  });
}

void StubRewardedVideoProvider::Show() {
  After(kShowDelay, alive, [this] {
    if (onRewardedVideoDisplayCallback)
      onRewardedVideoDisplayCallback(RewardedVideoDisplayEvents::Shown);
    isAvailable = false;
    if (onShow) onShow();
  });
}

void StubRewardedVideoProvider::OnRewardEarned() {
  // Only reports the reward; availability is left to OnClose, which the system provider calls
  // after the closing event.
  if (onRewardAcquiredCallback) onRewardAcquiredCallback(kRewardName, kRewardAmount);
}

}  // namespace tarvo::Commons::Advertisements
