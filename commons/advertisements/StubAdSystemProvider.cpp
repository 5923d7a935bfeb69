/*
 * Simulates an ad network inside the engine, with a view standing in for real ads. The first
 * Initialize builds the view and the three per-kind providers through the base's call to Setup,
 * and a timer then reports a successful connection. Showing an ad travels from a provider's
 * callback through ShowPanel to the view. The button pressed there comes back through
 * OnStubPanelFeedback, which turns it into events for the current listener and closes the stub ad.
 */
#include "commons/advertisements/StubAdSystemProvider.h"

#include <stdexcept>
#include <utility>

#include "commons/init/Errors.h"
#include "commons/timer/TimerUtility.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tarvo::Commons::Advertisements {

// Passes one non-empty id because AdUnits throws when all three are empty. The interstitial and
// banner providers are made regardless of their empty ids.
StubAdSystemProvider::StubAdSystemProvider(ViewFactory viewFactory_)
    : AdSystemProviderBase("TestAdUnit", "", ""), viewFactory(std::move(viewFactory_)) {
  // Tests the member, since the parameter has already been moved from.
  if (!viewFactory) throw std::invalid_argument("StubAdSystemProvider needs a view factory");
}

StubAdSystemProvider::~StubAdSystemProvider() {
  // The view's object belongs to the engine, so it is destroyed through the engine, and skipped
  // when either is already gone.
  if (platform::GameObject* go = stubViewGO.Get()) {
    if (platform::Engine* engine = platform::Engine::TryCurrent()) engine->Destroy(*go);
  }
}

void StubAdSystemProvider::Initialize(IAdSystemListener* listener) {
  // Must come first: it stores the listener that the timer callback later compares against.
  AdSystemProviderBase::Initialize(listener);
  connectTimerId = Utility::TimerUtility::Instance()->RegisterTimer(
      kConnectDelay, Utility::CountdownScope::Game,
      [this, weak = std::weak_ptr<bool>(alive), listener](const std::string&) {
        // The timer can outlive this provider, so this check has to precede any use of a member.
        if (weak.expired()) return;
        connectTimerId.clear();
        isConnected = true;
        // A Release or a different listener since registration makes this comparison fail, so the
        // result never reaches a listener that was replaced.
        if (listener != nullptr && Listener() == listener)
          listener->OnSystemInitializationResult(SdkInitializationResult::Success);
      });
}

void StubAdSystemProvider::Release() {
  AdSystemProviderBase::Release();
  // The id is empty once the timer has fired or been cancelled, which makes a repeated Release
  // harmless.
  if (connectTimerId.empty()) return;
  if (Utility::TimerUtility* timers = Utility::TimerUtility::Instance())
    timers->CancelTimer(connectTimerId);
  connectTimerId.clear();
}

void StubAdSystemProvider::Setup() {
  platform::GameObject& go = platform::Engine::Current().CreateGameObject("");
  // Stored before the factory runs, so the destructor can still remove the object if a later step
  // throws.
  stubViewGO = platform::Ref<platform::GameObject>(go);
  IStubAdView& made = viewFactory(go);
  // Casts across from the view interface to the component, because the reference that tracks the
  // view's lifetime needs a component.
  auto* component = dynamic_cast<platform::Component*>(&made);
  if (component == nullptr)
    throw std::invalid_argument("the stub ad view factory must return a component");
  viewComponent = platform::Ref<platform::Component>(*component);
  view = &made;
  view->Setup(go,
              [this](ButtonTypes button, PanelType panel) { OnStubPanelFeedback(button, panel); });
  PrepareProviders();
}

void StubAdSystemProvider::PrepareProviders() {
  // These callbacks look up the view and listener when called, so the providers survive a Release
  // and Initialize with a new listener.
  banner = std::make_unique<StubBannerProvider>(
      [this](BannerInteractionEvents e) { SetBannerInteractionEvent(e); },
      [this](BannerBufferEvents e) { SetBannerBufferEvent(e); },
      [this] { ShowPanel(PanelType::Banner); },
      [this] {
        if (IStubAdView* v = View()) v->HideBanner();
      });
  interstitial = std::make_unique<StubInterstitialProvider>(
      [this](InterstitialInteractionEvents e) { SetInterstitialInteractionEvent(e); },
      [this](InterstitialBufferEvents e) { SetInterstitialBufferEvent(e); },
      [this] { ShowPanel(PanelType::Interstitial); });
  rewarded = std::make_unique<StubRewardedVideoProvider>(
      [this](RewardedVideoDisplayEvents e) { SetRewardedVideoDisplayEvent(e); },
      [this](RewardedVideoInteractionEvents e) { SetRewardedVideoInteractionEvent(e); },
      [this](RewardedVideoBufferEvents e) { SetRewardedVideoBufferEvent(e); },
      [this](const std::string& label, float amount) { SetRewardEvent(label, amount); },
      [this] { ShowPanel(PanelType::Rewarded); });
}

void StubAdSystemProvider::ShowPanel(PanelType type) {
  if (IStubAdView* v = View()) v->Show(type);
}

StubBannerProvider* StubAdSystemProvider::StubBanner() const {
  // The downcast holds because PrepareProviders stores the stub type here; before Setup the result
  // is null.
  return static_cast<StubBannerProvider*>(banner.get());
}
StubInterstitialProvider* StubAdSystemProvider::StubInterstitial() const {
  return static_cast<StubInterstitialProvider*>(interstitial.get());
}
StubRewardedVideoProvider* StubAdSystemProvider::StubRewarded() const {
  return static_cast<StubRewardedVideoProvider*>(rewarded.get());
}

void StubAdSystemProvider::OnStubPanelFeedback(ButtonTypes buttonType, PanelType activePanelType) {
  switch (activePanelType) {
    case PanelType::Rewarded:
      HandleRewardedVideoFeedback(buttonType);
      break;
    case PanelType::Interstitial:
      HandleInterstitialFeedback(buttonType);
      break;
    case PanelType::Banner:
      break;
  }
}

void StubAdSystemProvider::HandleInterstitialFeedback(ButtonTypes button) {
  // Timeout sends no Dismissed from here, yet the stub is still closed below.
  if (button == ButtonTypes::Watched || button == ButtonTypes::Skipped)
    SetInterstitialInteractionEvent(InterstitialInteractionEvents::Dismissed);
  if (StubInterstitialProvider* stub = StubInterstitial()) stub->OnClosed();
}

void StubAdSystemProvider::HandleRewardedVideoFeedback(ButtonTypes button) {
  switch (button) {
    case ButtonTypes::Watched:
      // The reward is handled before Closed is reported; Skipped reports Closed without it.
      StubRewarded()->OnRewardEarned();
      SetRewardedVideoDisplayEvent(RewardedVideoDisplayEvents::Closed);
      break;
    case ButtonTypes::Skipped:
      SetRewardedVideoDisplayEvent(RewardedVideoDisplayEvents::Closed);
      break;
    case ButtonTypes::Timeout:
      SetRewardedVideoDisplayEvent(RewardedVideoDisplayEvents::Failed);
      break;
    default:
      throw ArgumentOutOfRangeError("buttonType", "Not a button of the stub's panels");
  }
  // Runs after the display event has been delivered; an unknown button throws above and never gets
  // here.
  StubRewarded()->OnClose();
}

}  // namespace tarvo::Commons::Advertisements
