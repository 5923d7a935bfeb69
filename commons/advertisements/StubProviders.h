#pragma once

#include <functional>
#include <memory>

#include "commons/advertisements/ProviderBases.h"

namespace tarvo::Commons::Advertisements {

// The stub's per-kind providers. Their delays are timers of the timer service in the Game scope
// (seconds of scaled time); a provider that is gone when its timer fires does nothing. None of
// the Show operations checks availability first.

class StubBannerProvider final : public BannerProviderBase {
 public:
  static constexpr float kLoadDelay = 1.0f;

  StubBannerProvider(InteractionCallback onInteraction, BufferCallback onBuffer,
                     std::function<void()> onShowBanner, std::function<void()> onHideBanner);

  // After 1 s: available, Loaded, shown. Position and size are not used.
  void LoadAndShowBanner(BannerPositionType location, MaxAdSize maxAdSize) override;
  void HideBanner() override;
  bool IsAvailable() const override { return isBannerAvailable; }

 private:
  bool isBannerAvailable = false;
  std::function<void()> onShowBanner;
  std::function<void()> onHideBanner;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class StubInterstitialProvider final : public InterstitialProviderBase {
 public:
  static constexpr float kLoadDelay = 2.0f;
  static constexpr float kShowDelay = 0.5f;

  StubInterstitialProvider(InteractionCallback onInteraction, BufferCallback onBuffer,
                           std::function<void()> onShow);

  // After 2 s: available, Loaded.
  void Request() override;
  // After 0.5 s: Shown, unavailable, the view's panel.
  void Show() override;
  bool IsAvailable() const override { return isInterstitialAvailable; }
  void OnClosed() { isInterstitialAvailable = false; }

 private:
  bool isInterstitialAvailable = false;
  std::function<void()> onShow;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class StubRewardedVideoProvider final : public RewardedVideoProvider {
 public:
  static constexpr float kLoadDelay = 2.0f;
  static constexpr float kShowDelay = 0.5f;
  static constexpr const char* kRewardName = "Test Reward";
  static constexpr float kRewardAmount = 5.1f;

  StubRewardedVideoProvider(DisplayCallback onDisplay, InteractionCallback onInteraction,
                            BufferCallback onBuffer, RewardCallback onReward,
                            std::function<void()> onShow);

  // After 2 s: available, Loaded.
  void Load() override;
  // After 0.5 s: Shown, unavailable, the view's panel.
  void Show() override;
  bool IsAvailable() const override { return isAvailable; }
  // Reports the reward "Test Reward", 5.1.
  void OnRewardEarned();
  void OnClose() { isAvailable = false; }

 private:
  bool isAvailable = false;
  std::function<void()> onShow;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace tarvo::Commons::Advertisements
