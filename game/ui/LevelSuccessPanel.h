#pragma once

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::UI {

// Opens when a level resulted with success; its button goes on to the next level.
class LevelSuccessPanel final : public Commons::UI::Panel {
 public:
  LevelSuccessPanel();
  ~LevelSuccessPanel() override;

  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  void LevelResulted(int level, bool success);
  // The next button.
  void NextButtonPressed();

  static void Reflect(platform::content::TypeBuilder<LevelSuccessPanel>& b);

 protected:
  void OnDestroy() override;
};

}  // namespace tarvo::Vantor::UI
