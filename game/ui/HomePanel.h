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

// The home screen: the version and the start button, which appears once the tracking-consent
// step is complete. Hidden, never closed, once play starts.
class HomePanel final : public Commons::UI::Panel {
 public:
  HomePanel();
  ~HomePanel() override;

  // Also sets the version text and waits for the consent step.
  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  void OnATTInitializationCompleted();
  // The start button.
  void StartLevelButtonPressed();

  const char* MissingRequiredField() const override;

  static void Reflect(platform::content::TypeBuilder<HomePanel>& b);

  platform::Ref<platform::ui::Text> versionText;
  // Inactive in the template.
  platform::Ref<platform::GameObject> startButton;
};

}  // namespace tarvo::Vantor::UI
