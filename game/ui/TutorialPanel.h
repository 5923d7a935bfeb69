#pragma once

#include <vector>

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
}

namespace tarvo::Vantor::UI {

// The hints over the first three levels (level index 0 to 2), when tutorials are on. The first
// press takes the hints away; the overlay hides when the player completes or fails the level.
class TutorialPanel final : public Commons::UI::Panel {
 public:
  // Levels below this index show the overlay.
  static constexpr int kTutorialLevels = 3;

  TutorialPanel();
  ~TutorialPanel() override;

  void Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) override;
  // Shows the hint objects, then opens.
  void Open() override;

  void LevelStarted(int level);
  void OnPointerPressed();
  void Hide();
  void ActivateTimedObjects();
  void DeactivateTimedObjects();

  static void Reflect(platform::content::TypeBuilder<TutorialPanel>& b);

  bool showTutorials = false;
  // Shown while the overlay is open, in this order.
  std::vector<platform::Ref<platform::GameObject>> timedObjects;
};

}  // namespace tarvo::Vantor::UI
