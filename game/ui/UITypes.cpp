/*
 * Ties type and action names to C++ code in one registration pass. The library's own types go in
 * first, then the classes of the game's interface enter the global type registry under fully
 * qualified names. After that, button actions pair a class name and an action name with a member
 * function, so a press described by two strings can reach a method.
 */
#include "game/ui/UITypes.h"

#include "commons/ui/UITypes.h"
#include "game/ui/HomePanel.h"
#include "game/ui/LevelFailurePanel.h"
#include "game/ui/LevelLoadingPanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/LevelSuccessPanel.h"
#include "game/ui/SwipeHandAnimator.h"
#include "game/ui/TutorialPanel.h"
#include "game/ui/Window.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/ui/Button.h"

namespace tarvo::Vantor::UI {

void RegisterUITypes() {
  Commons::UI::RegisterUITypes();
  auto& registry = platform::content::TypeRegistry::Global();
  // The strings don't follow the C++ names: renaming a class leaves its string, and whatever
  // refers to it, as it was.
  registry.Register<HomePanel>("tarvo.Vantor.UI.HomePanel");
  registry.Register<LevelPanel>("tarvo.Vantor.UI.LevelPanel");
  registry.Register<LevelSuccessPanel>("tarvo.Vantor.UI.LevelSuccessPanel");
  registry.Register<LevelFailurePanel>("tarvo.Vantor.UI.LevelFailurePanel");
  registry.Register<LevelLoadingPanel>("tarvo.Vantor.UI.LevelLoadingPanel");
  registry.Register<TutorialPanel>("tarvo.Vantor.UI.TutorialPanel");
  registry.Register<Window>("tarvo.Vantor.UI.Window");
  registry.Register<SwipeHandAnimator>("tarvo.Vantor.UI.SwipeHandAnimator");
  using platform::ui::RegisterButtonAction;
  // The first string repeats the name the class is registered under above, so the two have to
  // change together.
  RegisterButtonAction<HomePanel>("tarvo.Vantor.UI.HomePanel", "StartLevelButtonPressed",
                                  &HomePanel::StartLevelButtonPressed);
  RegisterButtonAction<HomePanel>("tarvo.Vantor.UI.HomePanel", "SoundSwitchPressed",
                                  &HomePanel::SoundSwitchPressed);
  RegisterButtonAction<HomePanel>("tarvo.Vantor.UI.HomePanel", "VibrationSwitchPressed",
                                  &HomePanel::VibrationSwitchPressed);
  RegisterButtonAction<LevelPanel>("tarvo.Vantor.UI.LevelPanel", "ResetLevel",
                                   &LevelPanel::ResetLevel);
  RegisterButtonAction<LevelSuccessPanel>("tarvo.Vantor.UI.LevelSuccessPanel", "NextButtonPressed",
                                          &LevelSuccessPanel::NextButtonPressed);
  RegisterButtonAction<LevelFailurePanel>("tarvo.Vantor.UI.LevelFailurePanel",
                                          "RestartButtonPressed",
                                          &LevelFailurePanel::RestartButtonPressed);
}

}  // namespace tarvo::Vantor::UI
