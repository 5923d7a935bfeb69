#pragma once

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
}
namespace platform::ui {
class Text;
}

namespace tarvo::Vantor::UI {

// The home screen: the version, the start button, which appears once the tracking-consent
// step is complete, and the sound and vibration switches. Hidden, never closed, once play
// starts.
class HomePanel final : public Commons::UI::Panel {
 public:
  HomePanel();
  ~HomePanel() override;

  // Also sets the version text and waits for the consent step.
  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  void OnATTInitializationCompleted();
  // The start button.
  void StartLevelButtonPressed();
  // The switches: each press turns its switch over, stores it and shows it.
  void SoundSwitchPressed();
  void VibrationSwitchPressed();

  const char* MissingRequiredField() const override;

  static void Reflect(platform::content::TypeBuilder<HomePanel>& b);

  platform::Ref<platform::ui::Text> versionText;
  // Inactive in the template.
  platform::Ref<platform::GameObject> startButton;
  // The switches' labels ("SOUND ON" / "SOUND OFF"); a panel without them has no switches.
  platform::Ref<platform::ui::Text> soundSwitchLabel;
  platform::Ref<platform::ui::Text> vibrationSwitchLabel;

 private:
  void ShowSwitches();
};

}  // namespace tarvo::Vantor::UI
