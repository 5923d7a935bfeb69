/*
 * Turns level events and shown panels into taps on the game's buttons, or into direct level-system
 * calls while there is no window or no presser. The event handlers just set flags, and AfterFrame
 * acts on them, so nothing is pressed from inside an event. Wrap has to run before a tap can
 * happen, because presser_ is null until then.
 */
#include "game/autoplay/PanelButtons.h"

#include "game/autoplay/ButtonPresser.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "game/ui/HomePanel.h"
#include "game/ui/LevelFailurePanel.h"
#include "game/ui/LevelSuccessPanel.h"
#include "game/ui/Window.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace vantor::app {

using tarvo::Commons::Levels::LevelEvents;

namespace {

// The panel's first active button, when the panel is open and shown.
platform::GameObject* ShownButton(const tarvo::Commons::UI::Panel* panel) {
  if (panel == nullptr || !panel->IsOpen() || !panel->gameObject().activeInHierarchy())
    return nullptr;
  auto* button = panel->gameObject().GetComponentInChildren<platform::ui::Button>();
  return button != nullptr ? &button->gameObject() : nullptr;
}

}  // namespace

PanelButtons::PanelButtons(bool start, bool advance) : start_(start), advance_(advance) {
  LevelEvents::OnLevelCreated.Subscribe(this, [this](int) {
    // The first level created uses up firstLevel_ whether or not start_ is set, so later levels do
    // not ask for a start call.
    if (start_ && firstLevel_) callStart_ = true;
    firstLevel_ = false;
    // Set again at each created level, so a lookup that found nothing is repeated once per level.
    lookForWindow_ = true;
  });
  LevelEvents::OnLevelStarted.Subscribe(this, [this](int) { started_ = true; });
  LevelEvents::OnLevelResulted.Subscribe(this, [this](int, bool success) {
    // The conditional yields one of the two flags itself, not a copy, so the assignment sets
    // callNext_ or callRestart_.
    if (advance_) (success ? callNext_ : callRestart_) = true;
  });
}

PanelButtons::~PanelButtons() {
  // The handlers capture this, so they have to go before the object does.
  LevelEvents::OnLevelCreated.UnsubscribeAll(this);
  LevelEvents::OnLevelStarted.UnsubscribeAll(this);
  LevelEvents::OnLevelResulted.UnsubscribeAll(this);
}

std::unique_ptr<platform::input::InputSource> PanelButtons::Wrap(
    std::unique_ptr<platform::input::InputSource> inner) {
  auto presser = std::make_unique<ButtonPresser>(std::move(inner));
  // A borrowed pointer: the caller owns the returned source and must keep it alive while this
  // object is in use.
  presser_ = presser.get();
  return presser;
}

int PanelButtons::taps() const {
  return presser_ != nullptr ? presser_->taps() : 0;
}

void PanelButtons::Tap(const platform::GameObject& button) {
  // AfterFrame asks again each frame the button stays shown; a tap still under way swallows the
  // repeat.
  if (presser_ == nullptr || presser_->Tapping()) return;
  auto* rect = button.GetComponent<platform::ui::RectTransform>();
  if (rect == nullptr) return;
  // Brings the layout up to date before the button's screen position is read.
  platform::ui::Canvas::ForceUpdateCanvases();
  presser_->Tap(rect->screenRect().center());
}

void PanelButtons::AfterFrame(platform::Engine& engine) {
  // The window lives in Main, which is in place before any level is created: looked up once a
  // level has been, rather than with a walk of every object each frame.
  if (!window_ && lookForWindow_) {
    window_ = platform::Ref(engine.FindObjectOfType<tarvo::Vantor::UI::Window>());
    lookForWindow_ = false;
  }
  auto* window = window_.Get();
  if (window != nullptr && presser_ != nullptr) {
    // With a window the taps do this work, so pending calls are dropped instead of firing later
    // should the window go away.
    callStart_ = callNext_ = callRestart_ = false;
    if (start_ && !started_) {
      auto* home = window->Home();
      if (ShownButton(home) != nullptr) {
        platform::GameObject* button = home->startButton.Get();
        if (button != nullptr && button->activeInHierarchy()) Tap(*button);
      }
    }
    if (!advance_) return;
    if (platform::GameObject* next = ShownButton(window->LevelSuccess())) Tap(*next);
    if (platform::GameObject* restart = ShownButton(window->LevelFailure())) Tap(*restart);
    return;
  }
  auto* levels = tarvo::Commons::Init::BaseGameSystems::LevelSystem();
  // The flags stay set here, so the calls are made in a later frame once there is a level system.
  if (levels == nullptr) return;
  if (callStart_) levels->StartLevel();
  if (callNext_) levels->StartNextLevel(true);
  if (callRestart_) levels->RestartLevel(true);
  callStart_ = callNext_ = callRestart_ = false;
}

}  // namespace vantor::app
