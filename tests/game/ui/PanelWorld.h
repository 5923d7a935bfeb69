#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commons/player/AutoPlayerEntity.h"
#include "commons/ui/Panel.h"
#include "game/consent/ConsentTypes.h"
#include "game/consent/ContextScreenManager.h"
#include "game/player/SwipeInput.h"
#include "game/ui/UITypes.h"
#include "game/ui/Window.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"
#include "tests/commons/support/CommonsTestWorld.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TempContent.h"

namespace tarvo::testing {

// The library's start-up and two-level fixture (a player that finishes 3 s after the start) with
// the game's interface on top: the six panel templates and fonts of the game's own content, and
// a main scene holding the canvas with its factory, the event system, the consent step and the
// window. The finger is the test's: Tap presses a button through the event system at the centre
// of its screen rectangle. Panel opens and closes are logged as "+Name" / "-Name".
class PanelWorld {
 public:
  static constexpr const char* kPanelTemplates[] = {"HomePanel",         "LevelSuccessPanel",
                                                    "LevelFailurePanel", "LevelLoadingPanel",
                                                    "LevelPanel",        "TutorialPanel"};

  // `mainScene` replaces the fixture's main scene when set; `prepare` may spoil the content
  // before anything loads.
  explicit PanelWorld(const std::string& mainScene = DefaultMainScene())
      : content_("vantor-panels") {
    namespace fs = std::filesystem;
    fs::copy(VANTOR_COMMONS_FIXTURE, content_.root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* name : kPanelTemplates)
      fs::copy_file(fs::path(VANTOR_ASSETS) / "templates" / (std::string(name) + ".json"),
                    content_.root() / "templates" / (std::string(name) + ".json"),
                    fs::copy_options::overwrite_existing);
    if (fs::exists(fs::path(VANTOR_ASSETS) / "fonts"))
      fs::copy(fs::path(VANTOR_ASSETS) / "fonts", content_.root() / "fonts",
               fs::copy_options::recursive);
    content_.Write("scenes/Main.json", mainScene);
  }

  ~PanelWorld() {
    Vantor::Gameplay::ContextScreenManager::OnATTInitializationCompleted.Clear();
    Vantor::Gameplay::SwipeInput::OnPointerPressed.Clear();
    Commons::UI::Panel::OnAnyPanelOpened.Clear();
    Commons::UI::Panel::OnAnyPanelClosed.Clear();
  }

  static std::string DefaultMainScene() {
    return R"({
  "objects": [
    { "name": "Systems", "components": [ { "type": "tarvo.Commons.Pool.Pool" } ] },
    { "name": "Consent", "components": [ { "type": "tarvo.Vantor.Gameplay.ContextScreenManager" } ] },
    {
      "name": "Canvas", "id": 1,
      "components": [
        { "type": "platform.ui.Canvas" },
        { "type": "platform.ui.CanvasScaler", "fields": { "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5 } },
        { "type": "tarvo.Commons.UI.UIFactory", "fields": { "canvas": 1 } }
      ]
    },
    { "name": "Event System", "components": [ { "type": "platform.ui.EventSystem" } ] },
    { "name": "Window", "components": [ { "type": "tarvo.Vantor.UI.Window" } ] }
  ]
})";
  }

  const std::filesystem::path& root() const { return content_.root(); }
  void Write(const std::string& relative, const std::string& text) const {
    content_.Write(relative, text);
  }

  // Builds the engine over the content and loads the initial scene; the main scene follows two
  // seconds later. `modules` may add engine modules first (a renderer).
  void Boot(const std::function<void(platform::Engine&)>& modules = {}) {
    platform::ui::RegisterUiTypes();
    Vantor::Gameplay::RegisterConsentTypes();
    Vantor::UI::RegisterUITypes();
    world_ = std::make_unique<LoadedWorld>(content_.root());
    if (modules) modules(engine());
    Commons::UI::Panel::OnAnyPanelOpened.Subscribe(this, [this](Commons::UI::Panel& p) {
      log.push_back(fmt::format("+{}", p.ShortTypeName()));
    });
    Commons::UI::Panel::OnAnyPanelClosed.Subscribe(this, [this](Commons::UI::Panel& p) {
      log.push_back(fmt::format("-{}", p.ShortTypeName()));
    });
    Vantor::Gameplay::ContextScreenManager::OnATTInitializationCompleted.Subscribe(
        this, [this] { log.push_back("consent"); });
    Commons::Levels::LevelEvents::OnLevelCreated.Subscribe(
        this, [this](int l) { log.push_back("created" + std::to_string(l)); });
    Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(
        this, [this](int l) { log.push_back("started" + std::to_string(l)); });
    Commons::Levels::LevelEvents::OnLevelResulted.Subscribe(this, [this](int l, bool s) {
      log.push_back((s ? "resulted+" : "resulted-") + std::to_string(l));
    });
    engine().sceneManager().LoadSceneAsync("Init");
  }

  platform::Engine& engine() { return world_->engine; }

  // Frames until `done` holds, at most `seconds` of game time; returns whether it held.
  template <class Done>
  bool RunUntil(Done done, double seconds = 10.0) {
    const double end = engine().time().time + seconds;
    while (!done()) {
      if (engine().time().time > end) return false;
      engine().RunFrame();
    }
    return true;
  }

  Vantor::UI::Window* window() { return engine().FindObjectOfType<Vantor::UI::Window>(); }

  // Presses `button` as a finger would: down at the centre of its screen rectangle in one frame,
  // up at the same place in the next.
  void Tap(const platform::GameObject& button) {
    auto* rect = button.GetComponent<platform::ui::RectTransform>();
    ASSERT_NE(rect, nullptr) << button.name() << " has no RectTransform";
    platform::ui::Canvas::ForceUpdateCanvases();
    const glm::vec2 centre = rect->screenRect().center();
    using platform::input::InputEventKind;
    source().pending.push_back(
        vantor::test::PointerEvent(0.0, InputEventKind::Down, 0, centre.x, centre.y));
    engine().RunFrame();
    source().pending.push_back(
        vantor::test::PointerEvent(0.0, InputEventKind::Up, 0, centre.x, centre.y));
    engine().RunFrame();
  }
  void PressBack() {
    source().pending.push_back(vantor::test::BackKeyEvent(0.0));
    engine().RunFrame();
  }

  // The first button under a panel's object.
  static platform::GameObject& ButtonOf(const Commons::UI::Panel& panel) {
    auto* button = panel.gameObject().GetComponentInChildren<platform::ui::Button>(true);
    EXPECT_NE(button, nullptr) << panel.gameObject().name() << " has no button";
    return button->gameObject();
  }

  vantor::test::ManualInputSource& source() { return *world_->source; }

  Commons::Player::AutoPlayerEntity* player() {
    return dynamic_cast<Commons::Player::AutoPlayerEntity*>(
        Commons::Player::PlayerEntity::Current());
  }

  std::vector<std::string> log;

 private:
  // The fixture's engine with an input module and a fresh data directory.
  struct LoadedWorld {
    explicit LoadedWorld(const std::filesystem::path& root) {
      RegisterCommonsTypes();
      dataDir = root / "data";
      platform::Application::SetPersistentDataPath(dataDir);
      Commons::Data::Persistence::ResetInstance();
      engine.AddModule<platform::content::Resources>(engine, root);
      auto input = std::make_unique<vantor::test::ManualInputSource>(true);
      source = input.get();
      platform::input::AddInput(engine, std::move(input));
    }
    ~LoadedWorld() {
      Commons::Init::BaseGameSystems::ResetAll();
      Commons::Levels::LevelEvents::ClearAll();
      Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
      Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
      Commons::Data::Persistence::ResetInstance();
      platform::Application::ResetQuit();
    }
    platform::Engine engine;
    vantor::test::ManualInputSource* source = nullptr;
    std::filesystem::path dataDir;
  };

  vantor::test::TempContent content_;
  std::unique_ptr<LoadedWorld> world_;
};

}  // namespace tarvo::testing
