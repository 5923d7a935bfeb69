#pragma once

#include <vector>

#include "commons/ui/IWindow.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tarvo::Commons::UI {
class Panel;
}

namespace tarvo::Vantor::UI {

class HomePanel;
class LevelSuccessPanel;
class LevelFailurePanel;
class LevelLoadingPanel;
class LevelPanel;
class TutorialPanel;

// The game's interface: builds the six panels before its first frame (each from the template
// named after its class, later ones drawing above earlier ones), keeps the stack of the panels
// that report to it, and answers the back key.
class Window final : public platform::Component, public Commons::UI::IWindow {
 public:
  Window();
  ~Window() override;

  // Pushes the panel.
  void PanelOpened(Commons::UI::Panel& panel) override;
  // Pops the panel when it is on top and tells the new top; otherwise only logs it.
  void PanelClosed(Commons::UI::Panel& panel) override;

  // Bottom first.
  const std::vector<platform::Ref<Commons::UI::Panel>>& PanelStack() const { return panelStack; }

  HomePanel* Home() const { return homePanel.Get(); }
  LevelSuccessPanel* LevelSuccess() const { return levelSuccessPanel.Get(); }
  LevelFailurePanel* LevelFailure() const { return levelFailurePanel.Get(); }
  LevelLoadingPanel* LevelLoading() const { return levelLoadingPanel.Get(); }
  LevelPanel* Level() const { return levelPanel.Get(); }
  TutorialPanel* Tutorial() const { return tutorialPanel.Get(); }

  static void Reflect(platform::content::TypeBuilder<Window>& b);

 protected:
  void Start() override;
  void Update() override;

 private:
  std::vector<platform::Ref<Commons::UI::Panel>> panelStack;
  platform::Ref<HomePanel> homePanel;
  platform::Ref<LevelSuccessPanel> levelSuccessPanel;
  platform::Ref<LevelFailurePanel> levelFailurePanel;
  platform::Ref<LevelLoadingPanel> levelLoadingPanel;
  platform::Ref<LevelPanel> levelPanel;
  platform::Ref<TutorialPanel> tutorialPanel;
};

}  // namespace tarvo::Vantor::UI
