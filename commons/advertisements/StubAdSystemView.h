#pragma once

#include <memory>
#include <string>

#include "commons/advertisements/StubAdSystemProvider.h"
#include "commons/advertisements/StubAdTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
class Transform;
namespace ui {
class Canvas;
struct Sprite;
}  // namespace ui
}  // namespace platform

namespace tarvo::Commons::Advertisements {

// The stub provider's test overlay, built in code with the UI toolkit: a full-screen rewarded
// panel (Watched, Timeout, Skipped), an interstitial panel (Watched, Skipped) and a banner strip
// hanging from the top edge, on a canvas above ordinary UI. Showing an ad enables the canvas
// with one panel; any button disables it again and reports the press.
class StubAdSystemView final : public platform::Component, public IStubAdView {
 public:
  using ButtonTypes = Advertisements::ButtonTypes;
  using PanelType = Advertisements::PanelType;

  static constexpr int kSortingOrder = 32766;
  static constexpr const char* kObjectName = "[Advertisement Stub]";

  void Setup(platform::GameObject& viewObject, ClickCallback onClickCallback) override;
  void Show(PanelType type) override;
  void HideBanner() override;
  // Disables the canvas, then reports the press with the panel shown last.
  void OnButtonClick(ButtonTypes button);

  platform::GameObject* RewardedMaster() const { return rewardedMaster.Get(); }
  platform::GameObject* InterstitialMaster() const { return interstitialMaster.Get(); }
  platform::GameObject* BannerMaster() const { return bannerMaster.Get(); }
  platform::ui::Canvas* StubCanvas() const { return stubCanvas.Get(); }
  PanelType CurrentPanelType() const { return currentPanelType; }

 private:
  platform::GameObject& CreatePanel(platform::Transform& root, const std::string& name);
  platform::GameObject& CreateBanner(platform::Transform& root);
  platform::GameObject& CreateText(platform::Transform& root, const std::string& contents);
  platform::GameObject& CreateButton(platform::Transform& root, ButtonTypes type);
  platform::GameObject& NewChild(platform::Transform& root, const std::string& name);

  platform::Ref<platform::GameObject> viewObject;
  platform::Ref<platform::GameObject> rewardedMaster;
  platform::Ref<platform::GameObject> interstitialMaster;
  platform::Ref<platform::GameObject> bannerMaster;
  platform::Ref<platform::ui::Canvas> stubCanvas;
  std::shared_ptr<const platform::ui::Sprite> white;
  ClickCallback onClickCallback;
  PanelType currentPanelType = PanelType::Rewarded;
};

// A stub provider whose view is a StubAdSystemView.
std::unique_ptr<StubAdSystemProvider> MakeStubAdSystemProvider();

}  // namespace tarvo::Commons::Advertisements
