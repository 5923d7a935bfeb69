/*
 * Reacts to a level's result: success opens the panel and failure is ignored here. Its button asks
 * the level system for the next level and then closes the panel.
 */
#include "game/ui/LevelSuccessPanel.h"

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::UI {

using Commons::Levels::LevelEvents;

void LevelSuccessPanel::Reflect(platform::content::TypeBuilder<LevelSuccessPanel>& b) {
  b.Base<Commons::UI::Panel>();
}

LevelSuccessPanel::LevelSuccessPanel() = default;
LevelSuccessPanel::~LevelSuccessPanel() = default;

void LevelSuccessPanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  LevelEvents::OnLevelResulted.Subscribe(this, &LevelSuccessPanel::LevelResulted);
}

void LevelSuccessPanel::OnDestroy() {
  // Pairs with the Subscribe in Initialize; the same object and method pick out the handler to
  // drop.
  LevelEvents::OnLevelResulted.Unsubscribe(this, &LevelSuccessPanel::LevelResulted);
}

void LevelSuccessPanel::LevelResulted(int /*level*/, bool success) {
  if (success) Open();
}

void LevelSuccessPanel::NextButtonPressed() {
  Commons::Init::BaseGameSystems::LevelSystem()->StartNextLevel(true);
  // Comes after the request, so the panel is still open when StartNextLevel is called.
  Close();
}

}  // namespace tarvo::Vantor::UI
