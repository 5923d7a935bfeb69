/*
 * Builds a whole game world for a level test and records what happens in it as short strings. The
 * constructor registers types, gives the store a directory of its own, adds the modules, loads the
 * main scene and then subscribes to the level events. Tests make a level system, run frames and
 * compare the log, where level 0 being created reads created0. Level and player events are static,
 * so the destructor clears their handlers before the members they use are gone.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/levels/PerSceneLevelWorld.h"
#include "commons/player/PlayerEntity.h"
#include "commons/timer/TimerUtility.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"

namespace tarvo::testing {

// An engine with the game's modules over the fixture content, the timer service loaded, a main
// scene, a fresh data directory, and a recorder of level events.
class LevelTestWorld {
 public:
  LevelTestWorld() {
    Vantor::Init::RegisterAllTypes();
    // The address of this object keeps apart the directories of worlds alive at the same time. A
    // directory left by an earlier run at the same address is wiped next.
    dataDir = std::filesystem::temp_directory_path() /
              ("vantor-levels-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    Commons::Data::Persistence::ResetInstance();
    resources = &Vantor::Init::AddGameModules(engine, VANTOR_FIXTURE_CONTENT);
    auto& init = engine.sceneManager().CreateScene("Init");
    engine.CreateGameObject("Timers", &init).AddComponent<Commons::Utility::TimerUtility>();
    engine.sceneManager().LoadSceneAsync("Main");
    engine.RunFrame();
    using Commons::Levels::LevelEvents;
    // Subscribed only after the first frame has run, so events raised during the setup above stay
    // out of the log.
    LevelEvents::OnLevelCreated.Subscribe(this, [this](int l) { Log("created", l); });
    LevelEvents::OnLevelStarted.Subscribe(this, [this](int l) { Log("started", l); });
    LevelEvents::OnLevelResulting.Subscribe(
        this, [this](int l, bool s) { Log(s ? "resulting+" : "resulting-", l); });
    LevelEvents::OnLevelResulted.Subscribe(
        this, [this](int l, bool s) { Log(s ? "resulted+" : "resulted-", l); });
    LevelEvents::OnLevelDestroying.Subscribe(this, [this](int l) { Log("destroying", l); });
    LevelEvents::OnLevelDestroyed.Subscribe(this, [this](int l) { Log("destroyed", l); });
  }
  ~LevelTestWorld() {
    Vantor::Init::GameSystems::ResetAll();
    levels.reset();
    Commons::Levels::LevelEvents::ClearAll();
    Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
    Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
    std::filesystem::remove_all(dataDir);
  }

  // A level system as the settings assets would build it.
  Commons::Levels::LevelSystem& MakeLevelSystem(
      const std::string& levelType = "tarvo.Commons.Levels.Level") {
    // Changes a copy, so that naming another level type leaves the loaded settings object as it
    // was.
    auto params = std::make_shared<Commons::Levels::LevelSystemParameters>(
        *resources->LoadSettings<Commons::Levels::LevelSystemParameters>("LevelSystemParameters"));
    params->levelTypeName = levelType;
    levels = Commons::Levels::LevelSystem::Create(params.get());
    return *levels;
  }

  void Log(const std::string& what, int level) { events.push_back(what + std::to_string(level)); }
  // Runs whole frames, so it may end slightly past the target. The 1e-9 margin keeps a rounding
  // error in the summed time from costing one more frame.
  void RunSeconds(double seconds) {
    const double end = engine.time().realtimeSinceStartup + seconds;
    while (engine.time().realtimeSinceStartup < end - 1e-9)
      engine.RunFrame();
  }
  // Frames until the level-event log stops growing for a while.
  void Settle(int frames = 10) { engine.RunFrames(frames); }

  // Declared first and so destroyed last, after the level system and the log.
  platform::Engine engine;
  platform::content::Resources* resources;
  std::filesystem::path dataDir;
  std::unique_ptr<Commons::Levels::LevelSystem> levels;
  std::vector<std::string> events;
};

}  // namespace tarvo::testing
