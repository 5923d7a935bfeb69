/*
 * Builds the game's panels at start, tracks the open ones that report to it, and routes the back
 * key. Home, success and failure are given this window; loading, level and tutorial are given
 * none, so they stay outside the stack. The back key goes to the top panel, and with an empty
 * stack it saves progress and quits.
 */
#include "game/ui/Window.h"

#include <exception>

#include "commons/data/Persistence.h"
#include "commons/ui/Panel.h"
#include "commons/ui/UIFactory.h"
#include "game/ui/HomePanel.h"
#include "game/ui/LevelFailurePanel.h"
#include "game/ui/LevelLoadingPanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/LevelSuccessPanel.h"
#include "game/ui/TutorialPanel.h"
#include "platform/app/Application.h"
#include "platform/content/ContentError.h"
#include "platform/content/TypeBuilder.h"
#include "platform/input/InputModule.h"
#include "platform/log/Log.h"

namespace tarvo::Vantor::UI {

using Commons::UI::Panel;
using Commons::UI::UIFactory;

void Window::Reflect(platform::content::TypeBuilder<Window>&) {}

Window::Window() = default;
Window::~Window() = default;

void Window::Start() {
  UIFactory* factory = UIFactory::Instance();
  // Every panel comes from the factory, so the interface cannot be built without one; the error
  // names the object that holds this window.
  if (factory == nullptr)
    throw platform::content::ContentError("Window on '" + gameObject().name() +
                                          "': no UIFactory to make the panels with");
  HomePanel& home = factory->GetPanel<HomePanel>("HomePanel");
  homePanel = platform::Ref(home);
  home.Initialize(nullptr, this);
  // The only panel opened here; the others wait for level events.
  home.Open();
  LevelSuccessPanel& success = factory->GetPanel<LevelSuccessPanel>("LevelSuccessPanel");
  levelSuccessPanel = platform::Ref(success);
  success.Initialize(&home, this);
  LevelFailurePanel& failure = factory->GetPanel<LevelFailurePanel>("LevelFailurePanel");
  levelFailurePanel = platform::Ref(failure);
  failure.Initialize(&home, this);
  LevelLoadingPanel& loading = factory->GetPanel<LevelLoadingPanel>("LevelLoadingPanel");
  levelLoadingPanel = platform::Ref(loading);
  // With no window to report to, this cover does not take the back key from the panel beneath it.
  loading.Initialize(nullptr, nullptr);
  LevelPanel& level = factory->GetPanel<LevelPanel>("LevelPanel");
  levelPanel = platform::Ref(level);
  level.Initialize(nullptr, nullptr);
  TutorialPanel& tutorial = factory->GetPanel<TutorialPanel>("TutorialPanel");
  tutorialPanel = platform::Ref(tutorial);
  tutorial.Initialize(nullptr, nullptr);
}

void Window::PanelOpened(Panel& panel) {
  panelStack.emplace_back(panel);
}

void Window::PanelClosed(Panel& panel) {
  // Only the top entry may be popped. With home below success, closing success pops it and tells
  // home; closing home first only logs it and leaves both entries.
  if (panelStack.empty() || panelStack.back().Get() != &panel) {
    platform::log::Info(panel.Describe());
    return;
  }
  panelStack.pop_back();
  if (!panelStack.empty())
    if (Panel* top = panelStack.back().Get()) top->OnSubPanelClosed(panel);
}

void Window::Update() {
  if (!platform::input::GetKeyDown(platform::input::KeyCode::Back)) return;
  if (!panelStack.empty()) {
    // While the stack has an entry the key does not quit, even when the top reference resolves to
    // null.
    if (Panel* top = panelStack.back().Get()) top->OnBackButtonPressed();
    return;
  }
  // A failed save is logged and the app still quits, as the player asked; the store keeps the
  // failure for the app's report.
  try {
    Commons::Data::Persistence::Instance().Save();
  } catch (const std::exception& e) {
    platform::log::Error("Progress could not be saved before quitting: {}", e.what());
  }
  platform::Application::Quit();
}

}  // namespace tarvo::Vantor::UI
