/*
 * Opens itself when a level ends in failure and offers a restart. Initialize subscribes to level
 * results and OnDestroy unsubscribes; in between, LevelResulted ignores successes, and the restart
 * button restarts the level and then closes the panel.
 */
#include "game/ui/LevelFailurePanel.h"

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::UI {

using Commons::Levels::LevelEvents;

void LevelFailurePanel::Reflect(platform::content::TypeBuilder<LevelFailurePanel>& b) {
  b.Base<Commons::UI::Panel>();
}

LevelFailurePanel::LevelFailurePanel() = default;
LevelFailurePanel::~LevelFailurePanel() = default;

void LevelFailurePanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  LevelEvents::OnLevelResulted.Subscribe(this, &LevelFailurePanel::LevelResulted);
}

void LevelFailurePanel::OnDestroy() {
  // Must name the same object and method as the subscription, or the event would go on calling a
  // destroyed panel.
  LevelEvents::OnLevelResulted.Unsubscribe(this, &LevelFailurePanel::LevelResulted);
}

void LevelFailurePanel::LevelResulted(int /*level*/, bool success) {
  if (!success) Open();
}

void LevelFailurePanel::RestartButtonPressed() {
  Commons::Init::BaseGameSystems::LevelSystem()->RestartLevel(true);
  Close();
}

}  // namespace tarvo::Vantor::UI
