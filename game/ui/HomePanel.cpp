/*
 * Shows the version, waits for the consent step and starts play. Initialize fills in the version
 * and subscribes to the completion event, whose handler reveals the start button; pressing that
 * hides the panel and starts the level.
 */
#include "game/ui/HomePanel.h"

#include <string>

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelSystem.h"
#include "game/consent/ContextScreenManager.h"
#include "platform/app/Application.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace tarvo::Vantor::UI {

void HomePanel::Reflect(platform::content::TypeBuilder<HomePanel>& b) {
  b.Base<Commons::UI::Panel>();
  b.Field("versionText", &HomePanel::versionText);
  b.Field("startButton", &HomePanel::startButton);
}

HomePanel::HomePanel() = default;
HomePanel::~HomePanel() = default;

// Gives the name of the first unset reference, or null when both are set; Initialize uses
// versionText without a check, so it depends on that one being set.
const char* HomePanel::MissingRequiredField() const {
  if (!versionText) return "versionText";
  if (!startButton) return "startButton";
  return nullptr;
}

void HomePanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  versionText->SetText(std::string("v") + platform::Application::Version());
  Gameplay::ContextScreenManager::OnATTInitializationCompleted.Subscribe(
      this, &HomePanel::OnATTInitializationCompleted);
}

void HomePanel::OnATTInitializationCompleted() {
  if (platform::GameObject* button = startButton.Get()) button->SetActive(true);
}

void HomePanel::StartLevelButtonPressed() {
  SetHidden(true);
  Commons::Init::BaseGameSystems::LevelSystem()->StartLevel();
}

}  // namespace tarvo::Vantor::UI
