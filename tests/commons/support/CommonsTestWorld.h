#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commons/data/Persistence.h"
#include "commons/init/BaseGameInitializer.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/levels/PerSceneLevelWorld.h"
#include "commons/player/PlayerEntity.h"
#include "commons/pool/PoolTypes.h"
#include "commons/scenes/GameUtility.h"
#include "commons/shop/CurrencySystem.h"
#include "commons/timer/TimerUtility.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace tarvo::testing {

// The library's start-up without a game: checks the settings on creation and builds the
// library's two systems when enabled, as a game's initializer does with its own on top.
class CommonsInitializer final : public Commons::Init::BaseGameInitializer {
 public:
  static void Reflect(platform::content::TypeBuilder<CommonsInitializer>& b) {
    b.Base<Commons::Init::BaseGameInitializer>();
  }

 protected:
  void Awake() override { CheckCommonParametersValidity(); }
  void OnEnable() override { systems_.Initialize(SetupGameParameters()); }
  void AddGameSpecificParameters(Commons::Init::SystemParameterTable&) override {}

 private:
  Commons::Init::BaseGameSystems systems_;
};

// Every content type the library's tests load: the library's own and the test initializer.
inline void RegisterCommonsTypes() {
  Commons::Utility::RegisterTimerTypes();
  Commons::Data::RegisterDataTypes();
  Commons::Levels::RegisterLevelTypes();
  Commons::Shop::RegisterShopTypes();
  Commons::Player::RegisterPlayerTypes();
  Commons::Init::RegisterSceneTypes();
  Commons::Pool::RegisterPoolTypes();
  auto& r = platform::content::TypeRegistry::Global();
  r.Register<Commons::Init::BaseGameInitializer>("tarvo.Commons.Init.BaseGameInitializer");
  r.Register<CommonsInitializer>("tarvo.Testing.CommonsInitializer");
}

// An engine with content over the library's fixture (tests/commons/fixtures/content), the timer
// service loaded, a main scene, a fresh data directory, and a recorder of level events.
class CommonsTestWorld {
 public:
  CommonsTestWorld() {
    RegisterCommonsTypes();
    dataDir = std::filesystem::temp_directory_path() /
              ("vantor-commons-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    Commons::Data::Persistence::ResetInstance();
    resources = &engine.AddModule<platform::content::Resources>(engine, VANTOR_COMMONS_FIXTURE);
    auto& init = engine.sceneManager().CreateScene("Init");
    engine.CreateGameObject("Timers", &init).AddComponent<Commons::Utility::TimerUtility>();
    engine.sceneManager().LoadSceneAsync("Main");
    engine.RunFrame();
    using Commons::Levels::LevelEvents;
    LevelEvents::OnLevelCreated.Subscribe(this, [this](int l) { Log("created", l); });
    LevelEvents::OnLevelStarted.Subscribe(this, [this](int l) { Log("started", l); });
    LevelEvents::OnLevelResulting.Subscribe(
        this, [this](int l, bool s) { Log(s ? "resulting+" : "resulting-", l); });
    LevelEvents::OnLevelResulted.Subscribe(
        this, [this](int l, bool s) { Log(s ? "resulted+" : "resulted-", l); });
    LevelEvents::OnLevelDestroying.Subscribe(this, [this](int l) { Log("destroying", l); });
    LevelEvents::OnLevelDestroyed.Subscribe(this, [this](int l) { Log("destroyed", l); });
  }
  ~CommonsTestWorld() {
    Commons::Init::BaseGameSystems::ResetAll();
    levels.reset();
    Commons::Levels::LevelEvents::ClearAll();
    Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
    Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
    std::filesystem::remove_all(dataDir);
  }

  // A level system as the settings assets would build it.
  Commons::Levels::LevelSystem& MakeLevelSystem(
      const std::string& levelType = "tarvo.Commons.Levels.Level") {
    auto params = std::make_shared<Commons::Levels::LevelSystemParameters>(
        *resources->LoadSettings<Commons::Levels::LevelSystemParameters>("LevelSystemParameters"));
    params->levelTypeName = levelType;
    levels = Commons::Levels::LevelSystem::Create(params.get());
    return *levels;
  }

  void Log(const std::string& what, int level) { events.push_back(what + std::to_string(level)); }
  // Frames until `seconds` of real (virtual-clock) time have passed.
  void RunSeconds(double seconds) {
    const double end = engine.time().realtimeSinceStartup + seconds;
    while (engine.time().realtimeSinceStartup < end - 1e-9)
      engine.RunFrame();
  }
  // Frames until the level-event log stops growing for a while.
  void Settle(int frames = 10) { engine.RunFrames(frames); }

  platform::Engine engine;
  platform::content::Resources* resources;
  std::filesystem::path dataDir;
  std::unique_ptr<Commons::Levels::LevelSystem> levels;
  std::vector<std::string> events;
};

}  // namespace tarvo::testing
