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

// The in-level overlay: the level number and the reset button. Opens when a level starts and
// closes at its result; does not report to the window.
class LevelPanel final : public Commons::UI::Panel {
 public:
  LevelPanel();
  ~LevelPanel() override;

  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  // Shows the reset button, then opens.
  void Open() override;

  void LevelStarted(int level);
  void PlayerFinishedLevel();
  void LevelResulted(int level, bool success);
  // The reset button.
  void ResetLevel();

  const char* MissingRequiredField() const override;

  static void Reflect(platform::content::TypeBuilder<LevelPanel>& b);

  platform::Ref<platform::ui::Text> levelIndex;
  platform::Ref<platform::GameObject> resetButton;
};

}  // namespace tarvo::Vantor::UI
