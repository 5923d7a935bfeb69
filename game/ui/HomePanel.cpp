/*
 * Runs the home screen: Initialize fills in the version, subscribes to the consent step and
 * applies the saved switches, and the button handlers do the rest. Switch state lives in
 * PlayerSwitches, not in the panel, and the labels are rewritten from there after each change.
 */
#include "game/ui/HomePanel.h"

#include <string>

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelSystem.h"
#include "game/consent/ContextScreenManager.h"
#include "game/data/PlayerSwitches.h"
#include "platform/app/Application.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace tarvo::Vantor::UI {

void HomePanel::Reflect(platform::content::TypeBuilder<HomePanel>& b) {
  b.Base<Commons::UI::Panel>();
  b.Field("versionText", &HomePanel::versionText);
  b.Field("startButton", &HomePanel::startButton);
  b.Field("soundSwitchLabel", &HomePanel::soundSwitchLabel);
  b.Field("vibrationSwitchLabel", &HomePanel::vibrationSwitchLabel);
}

// Defined here, where Text and GameObject are complete types; the header only forward-declares
// them.
HomePanel::HomePanel() = default;
HomePanel::~HomePanel() = default;

// Returns the first unset field, or nullptr when none is missing. The switch labels are left out
// because the panel works without them.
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
  // The saved switches hold from the first frame the interface exists (content without the
  // game's sounds included).
  Data::PlayerSwitches::Apply();
  ShowSwitches();
}

void HomePanel::SoundSwitchPressed() {
  Data::PlayerSwitches::SetSoundOn(!Data::PlayerSwitches::SoundOn());
  ShowSwitches();
}

void HomePanel::VibrationSwitchPressed() {
  Data::PlayerSwitches::SetVibrationOn(!Data::PlayerSwitches::VibrationOn());
  ShowSwitches();
}

// Each label is checked separately, so a panel may have one, both or neither.
void HomePanel::ShowSwitches() {
  if (platform::ui::Text* label = soundSwitchLabel.Get())
    label->SetText(Data::PlayerSwitches::SoundOn() ? "SOUND ON" : "SOUND OFF");
  if (platform::ui::Text* label = vibrationSwitchLabel.Get())
    label->SetText(Data::PlayerSwitches::VibrationOn() ? "VIBRATION ON" : "VIBRATION OFF");
}

// Until this runs, the panel does nothing to show the button, which the template leaves inactive.
void HomePanel::OnATTInitializationCompleted() {
  if (platform::GameObject* button = startButton.Get()) button->SetActive(true);
}

// Hides the panel before asking the level system to start.
void HomePanel::StartLevelButtonPressed() {
  SetHidden(true);
  Commons::Init::BaseGameSystems::LevelSystem()->StartLevel();
}

}  // namespace tarvo::Vantor::UI
