#pragma once

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::UI {

// Opens when a level resulted with failure; its button plays the same level again.
class LevelFailurePanel final : public Commons::UI::Panel {
 public:
  LevelFailurePanel();
  ~LevelFailurePanel() override;

  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  void LevelResulted(int level, bool success);
  // The restart button.
  void RestartButtonPressed();

  static void Reflect(platform::content::TypeBuilder<LevelFailurePanel>& b);

 protected:
  void OnDestroy() override;
};

}  // namespace tarvo::Vantor::UI
