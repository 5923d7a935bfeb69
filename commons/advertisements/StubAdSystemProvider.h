#pragma once

#include <functional>
#include <memory>
#include <string>

#include "commons/advertisements/AdSystemProviderBase.h"
#include "commons/advertisements/StubAdTypes.h"
#include "commons/advertisements/StubProviders.h"
#include "platform/core/Ref.h"

namespace platform {
class Component;
class GameObject;
}  // namespace platform

namespace tarvo::Commons::Advertisements {

// A complete ad provider without an ad network: start-up and loading are timers of the timer
// service (Game scope, scaled time), and ads "show" as a full-screen test panel whose buttons
// decide how each ends (watched, skipped, timed out). Connects 5 s after Initialize and never
// loses the connection. Needs a loaded TimerUtility and a current engine.
class StubAdSystemProvider final : public AdSystemProviderBase {
 public:
  static constexpr float kConnectDelay = 5.0f;

  // Adds the view component to the view's scene object and returns it (a component, so the
  // provider can tell when it is gone).
  using ViewFactory = std::function<IStubAdView&(platform::GameObject& viewObject)>;

  // Without a factory the view is StubAdSystemView (see StubAdSystemView.h for the factory).
  explicit StubAdSystemProvider(ViewFactory viewFactory);
  // Destroys the view's scene object.
  ~StubAdSystemProvider() override;

  // The base's (set-up on the first call, the listener stored), then the 5 s connection timer:
  // IsConnected becomes true and `listener` hears Success, if it is still the provider's.
  void Initialize(IAdSystemListener* listener) override;
  // The base's (the listener forgotten), and the start-up in progress is abandoned: its timer
  // is cancelled, so only the next Initialize connects and reports.
  void Release() override;
  bool IsConnected() const override { return isConnected; }
  void SetIsConnected(bool connected) override { isConnected = connected; }

  // A button of the view was pressed while `activePanelType` was shown.
  void OnStubPanelFeedback(ButtonTypes buttonType, PanelType activePanelType);

  // The view, or nullptr once it is gone (with the scene it was made in); ads shown then run
  // their course with nothing drawn.
  IStubAdView* View() const { return viewComponent ? view : nullptr; }
  platform::GameObject* ViewObject() const { return stubViewGO.Get(); }
  StubBannerProvider* StubBanner() const;
  StubInterstitialProvider* StubInterstitial() const;
  StubRewardedVideoProvider* StubRewarded() const;

 protected:
  // Makes the view's scene object and view, then the providers.
  void Setup() override;

 private:
  void PrepareProviders();
  // Shows the panel on the view, if there still is one.
  void ShowPanel(PanelType type);
  // Watched or Skipped: Dismissed; Timeout: nothing; the interstitial is unavailable after.
  void HandleInterstitialFeedback(ButtonTypes button);
  // Watched: reward, then Closed; Skipped: Closed; Timeout: Failed; then unavailable. Throws
  // ArgumentOutOfRangeError ("buttonType") for another value.
  void HandleRewardedVideoFeedback(ButtonTypes button);

  ViewFactory viewFactory;
  platform::Ref<platform::GameObject> stubViewGO;
  // The view as a component, whose handle says whether `view` may still be used.
  platform::Ref<platform::Component> viewComponent;
  IStubAdView* view = nullptr;
  bool isConnected = false;
  std::string connectTimerId;  // of the start-up in progress, empty when none
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace tarvo::Commons::Advertisements
