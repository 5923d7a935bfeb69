#pragma once

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::UI {

// The cover shown from a level's teardown until the next level's scene is made, above every
// other panel.
class LevelLoadingPanel final : public Commons::UI::Panel {
 public:
  LevelLoadingPanel();
  ~LevelLoadingPanel() override;

  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  // Opens, then moves to the last place among its siblings, so it draws above them.
  void Open() override;
  void LevelCreated(int level);
  void LevelDestroying(int level);

  static void Reflect(platform::content::TypeBuilder<LevelLoadingPanel>& b);
};

}  // namespace tarvo::Vantor::UI
