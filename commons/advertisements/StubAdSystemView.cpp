/*
 * Builds the test overlay in code and switches its panels. Setup must run first: it creates the
 * canvas, the rewarded and interstitial panels and the banner strip, lays them out while active,
 * then hides everything. Show enables the canvas, activates one panel and remembers its type; a
 * button press disables the canvas and hands the button with that remembered type to the callback.
 * The panels and the canvas are held through Refs that are tested before use after set-up, so
 * calls made once the objects are gone do nothing to them.
 */
#include "commons/advertisements/StubAdSystemView.h"

#include <utility>

#include "commons/init/Errors.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace tarvo::Commons::Advertisements {
namespace {
const glm::vec4 kPanelColor{0.0f, 0.0f, 0.0f, 0.8f};
const glm::vec4 kButtonColor{1.0f, 1.0f, 1.0f, 0.8f};
constexpr float kFontSize = 32.0f;

glm::vec2 ScreenSize() {
  return {static_cast<float>(platform::input::ScreenWidth()),
          static_cast<float>(platform::input::ScreenHeight())};
}
}  // namespace

std::unique_ptr<StubAdSystemProvider> MakeStubAdSystemProvider() {
  // The factory adds the view to the object the provider created, so the scene object owns the
  // view and the provider gets a reference.
  return std::make_unique<StubAdSystemProvider>(
      [](platform::GameObject& go) -> IStubAdView& { return go.AddComponent<StubAdSystemView>(); });
}

platform::GameObject& StubAdSystemView::NewChild(platform::Transform& root,
                                                 const std::string& name) {
  platform::GameObject& go =
      platform::Engine::Current().CreateGameObject(name, &root.gameObject().scene());
  // Callers fetch this component from the new child and dereference it unchecked, so each child
  // must get it here.
  go.AddComponent<platform::ui::RectTransform>();
  go.transform().SetParent(&root, false);
  return go;
}

void StubAdSystemView::Setup(platform::GameObject& viewObject_, ClickCallback onClickCallback_) {
  onClickCallback = std::move(onClickCallback_);
  viewObject_.SetName(kObjectName);

  auto& canvas = viewObject_.AddComponent<platform::ui::Canvas>();
  canvas.renderMode = platform::ui::RenderMode::ScreenSpaceOverlay;
  canvas.sortingOrder = kSortingOrder;
  auto& scaler = viewObject_.AddComponent<platform::ui::CanvasScaler>();
  scaler.uiScaleMode = platform::ui::ScaleMode::ScaleWithScreenSize;
  scaler.matchWidthOrHeight = 1.0f;
  // The toolkit's event system is what raycasts graphics for buttons; one is enough per scene.
  if (platform::ui::EventSystem::current() == nullptr)
    viewObject_.AddComponent<platform::ui::EventSystem>();
  // Must be set before the first CreatePanel, which runs a layout pass through stubCanvas.
  stubCanvas = platform::Ref<platform::ui::Canvas>(canvas);
  canvas.UpdateLayout(ScreenSize());

  // Shared by the panels, the strip and the buttons, so it has to be loaded before any of them is
  // created.
  white = platform::ui::Sprite::White();

  platform::Transform& root = viewObject_.transform();
  platform::GameObject& rewarded = CreatePanel(root, "Rewarded");
  CreateText(rewarded.transform(), "Rewarded Video").AddComponent<platform::ui::LayoutElement>();
  // The creation order is the child order in the single-column grid: title, Watched, Timeout,
  // Skipped.
  for (ButtonTypes type : {ButtonTypes::Watched, ButtonTypes::Timeout, ButtonTypes::Skipped})
    CreateButton(rewarded.transform(), type);
  rewardedMaster = platform::Ref<platform::GameObject>(rewarded);

  platform::GameObject& interstitial = CreatePanel(root, "Interstitial");
  CreateText(interstitial.transform(), "Interstitial").AddComponent<platform::ui::LayoutElement>();
  for (ButtonTypes type : {ButtonTypes::Watched, ButtonTypes::Skipped})
    CreateButton(interstitial.transform(), type);
  interstitialMaster = platform::Ref<platform::GameObject>(interstitial);

  bannerMaster = platform::Ref<platform::GameObject>(CreateBanner(root));

  // The final layout runs while the panels are still active and the canvas enabled; hiding comes
  // after it.
  platform::ui::Canvas::ForceUpdateCanvases();
  canvas.UpdateLayout(ScreenSize());
  rewarded.SetActive(false);
  interstitial.SetActive(false);
  bannerMaster->SetActive(false);
  canvas.SetEnabled(false);
  viewObject = platform::Ref<platform::GameObject>(viewObject_);
}

platform::GameObject& StubAdSystemView::CreatePanel(platform::Transform& root,
                                                    const std::string& name) {
  platform::GameObject& panel = NewChild(root, name);
  auto& rect = *panel.GetComponent<platform::ui::RectTransform>();
  // Anchored to the root's corners and inset by 10 on each side, so a canvas of 1920 by 1080 units
  // gives a panel of 1900 by 1060.
  rect.anchorMin = {0.0f, 0.0f};
  rect.anchorMax = {1.0f, 1.0f};
  rect.SetOffsetMin({10.0f, 10.0f});
  rect.SetOffsetMax({-10.0f, -10.0f});
  auto& image = panel.AddComponent<platform::ui::Image>();
  image.SetSpriteImage(white);
  image.color = kPanelColor;
  image.raycastTarget = true;
  // The rect read for the cell size below is only meaningful once the new anchors and offsets have
  // been laid out.
  stubCanvas->UpdateLayout(ScreenSize());
  auto& grid = panel.AddComponent<platform::ui::GridLayoutGroup>();
  grid.constraint = platform::ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 1;
  // Each row takes the full width and a fifth of the height. With a panel of 1900 by 1060 a cell
  // is 1900 by 212, and the rewarded panel's four rows with three gaps of 10 need 878, which fits.
  // The size is computed once, when the panel is built.
  grid.cellSize = {rect.rect().width(), 0.2f * rect.rect().height()};
  grid.spacing = {10.0f, 10.0f};
  grid.childAlignment = platform::ui::TextAnchor::MiddleCenter;
  return panel;
}

platform::GameObject& StubAdSystemView::CreateBanner(platform::Transform& root) {
  platform::GameObject& banner = NewChild(root, "Banner");
  auto& rect = *banner.GetComponent<platform::ui::RectTransform>();
  // Both anchors sit at the middle of the top edge, so the offsets give a strip 400 wide and 75
  // high that hangs down from it. The requested banner position plays no part.
  rect.anchorMin = {0.5f, 1.0f};
  rect.anchorMax = {0.5f, 1.0f};
  rect.SetOffsetMin({-200.0f, -75.0f});
  rect.SetOffsetMax({200.0f, 0.0f});
  auto& image = banner.AddComponent<platform::ui::Image>();
  image.SetSpriteImage(white);
  image.color = kPanelColor;
  image.raycastTarget = true;
  auto& grid = banner.AddComponent<platform::ui::GridLayoutGroup>();
  grid.constraint = platform::ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 1;
  // One cell the size of the whole strip, for its single text.
  grid.cellSize = {400.0f, 75.0f};
  grid.spacing = {10.0f, 10.0f};
  grid.childAlignment = platform::ui::TextAnchor::UpperCenter;
  CreateText(banner.transform(), "Banner Test");
  return banner;
}

platform::GameObject& StubAdSystemView::CreateText(platform::Transform& root,
                                                   const std::string& contents) {
  platform::GameObject& go = NewChild(root, "Text");
  go.transform().SetLocalPosition(glm::vec3(0.0f));
  go.GetComponent<platform::ui::RectTransform>()->StretchToParent();
  auto& text = go.AddComponent<platform::ui::Text>();
  text.alignment = platform::ui::TextAnchor::MiddleCenter;
  text.fontSize = kFontSize;
  text.text = contents;
  return go;
}

platform::GameObject& StubAdSystemView::CreateButton(platform::Transform& root, ButtonTypes type) {
  platform::GameObject& go = NewChild(root, "Button01");
  go.AddComponent<platform::ui::LayoutElement>();
  auto& image = go.AddComponent<platform::ui::Image>();
  image.SetSpriteImage(white);
  image.color = kButtonColor;
  image.raycastTarget = true;
  auto& button = go.AddComponent<platform::ui::Button>();
  button.targetGraphic = platform::Ref<platform::ui::Graphic>(image);
  // type is captured by value, since each button must keep its own after this call returns.
  button.onClick.Subscribe(this, [this, type] { OnButtonClick(type); });
  platform::GameObject& label = CreateText(go.transform(), std::string(ToString(type)));
  // Black, to be readable on the nearly white button.
  label.GetComponent<platform::ui::Text>()->color = {0.0f, 0.0f, 0.0f, 1.0f};
  return go;
}

void StubAdSystemView::Show(PanelType type) {
  // Checked before anything changes, so a bad value leaves the overlay as it was.
  if (type != PanelType::Rewarded && type != PanelType::Interstitial && type != PanelType::Banner)
    throw ArgumentOutOfRangeError("type", "Not a panel of the stub's view");
  platform::Engine& engine = platform::Engine::Current();
  platform::GameObject& go = gameObject();
  // The overlay follows the game into the active scene if it was created in another. Only a root
  // object is moved; one with a parent stays where its parent is.
  if (platform::Scene* active = engine.sceneManager().GetActiveScene();
      active != nullptr && &go.scene() != active && go.transform().parent() == nullptr)
    engine.sceneManager().MoveGameObjectToScene(go, *active);
  if (platform::ui::Canvas* canvas = stubCanvas.Get()) canvas->SetEnabled(true);
  // Kept for OnButtonClick: after Show(Interstitial), pressing Watched reports Watched with
  // Interstitial.
  currentPanelType = type;
  if (rewardedMaster) rewardedMaster->SetActive(type == PanelType::Rewarded);
  if (interstitialMaster) interstitialMaster->SetActive(type == PanelType::Interstitial);
  if (bannerMaster) bannerMaster->SetActive(type == PanelType::Banner);
}

void StubAdSystemView::HideBanner() {
  // Hides the strip alone and leaves the canvas enabled, because another panel may be showing on
  // it.
  if (bannerMaster) bannerMaster->SetActive(false);
}

void StubAdSystemView::OnButtonClick(ButtonTypes button) {
  // Disabled before the callback runs, so that if the callback calls Show, the canvas it enables
  // stays enabled.
  if (platform::ui::Canvas* canvas = stubCanvas.Get()) canvas->SetEnabled(false);
  if (onClickCallback) onClickCallback(button, currentPanelType);
}

}  // namespace tarvo::Commons::Advertisements
