#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/autoplay/Autopilot.h"
#include "game/autoplay/PanelButtons.h"
#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/damageables/DamageableEvents.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/init/GameInitializer.h"
#include "game/player/RocketEvents.h"
#include "game/player/SwipeInput.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"

namespace vantor::testing {

// The whole game in this process over a content root, played by an input source (the
// autopilot unless a test brings its own), with the buttons of the run pressed as the headless
// app presses them (`PanelButtons`: taps on the panels' buttons, or the level system's calls on
// content without the game's window): start at the first level, then next after a success or
// restart after a failure. Results are recorded in order. `firstLevel` is the saved level index
// play starts at.
class GameWorld {
 public:
  struct Result {
    int level;
    bool success;
    double time;  // game time of the result
    int rockets;  // collected during the level
    int obstacles;
  };

  explicit GameWorld(const std::filesystem::path& content,
                     std::unique_ptr<platform::input::InputSource> source = nullptr,
                     std::uint32_t seed = 1, int firstLevel = 0)
      : dataDir_(std::filesystem::temp_directory_path() /
                 ("vantor-game-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    std::filesystem::remove_all(dataDir_);
    platform::Application::SetPersistentDataPath(dataDir_);
    tarvo::Commons::Data::Persistence::ResetInstance();
    if (firstLevel != 0)
      tarvo::Commons::Data::Persistence::Instance().SetData<int>(
          tarvo::Commons::Data::CommonData::LevelIndex, firstLevel);
    tarvo::Vantor::Init::RegisterAllTypes();
    tarvo::Vantor::Init::AddGameModules(engine, content);
    if (source == nullptr) {
      auto pilot = std::make_unique<app::Autopilot>();
      autopilot = pilot.get();
      source = std::move(pilot);
    }
    platform::input::AddInput(engine, buttons_.Wrap(std::move(source)));
    tarvo::Commons::Utility::MathUtility::Seed(seed);
    results.reserve(64);

    using tarvo::Commons::Levels::LevelEvents;
    using tarvo::Vantor::Gameplay::GameplayEvents;
    LevelEvents::OnLevelStarted.Subscribe(this, [this](int) {
      rockets_ = 0;
      obstacles_ = 0;
    });
    GameplayEvents::OnRocketCollected.Subscribe(this, [this] { ++rockets_; });
    GameplayEvents::OnObstacleDestroyed.Subscribe(this, [this] { ++obstacles_; });
    LevelEvents::OnLevelResulted.Subscribe(this, [this](int level, bool success) {
      results.push_back({level, success, engine.time().time, rockets_, obstacles_});
    });
    engine.sceneManager().LoadSceneAsync("Init");
  }

  ~GameWorld() {
    tarvo::Vantor::Init::GameSystems::ResetAll();
    tarvo::Commons::Levels::LevelEvents::ClearAll();
    tarvo::Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
    tarvo::Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
    tarvo::Vantor::Gameplay::GameplayEvents::ClearAll();
    tarvo::Vantor::Gameplay::RocketEvents::ClearAll();
    tarvo::Vantor::Gameplay::DamageableEvents::ClearAll();
    tarvo::Vantor::Gameplay::SwipeInput::OnPointerPressed.Clear();
    std::filesystem::remove_all(dataDir_);
  }

  // One frame, then the buttons its events asked for.
  void Frame() {
    engine.RunFrame();
    buttons_.AfterFrame(engine);
  }

  // Plays until `levels` results are in, or `maxSeconds` of game time have passed.
  void Play(std::size_t levels, double maxSeconds) {
    while (results.size() < levels && engine.time().time < maxSeconds)
      Frame();
  }

  platform::Engine engine;
  app::Autopilot* autopilot = nullptr;  // when the world made its own
  std::vector<Result> results;

 private:
  std::filesystem::path dataDir_;
  app::PanelButtons buttons_{true, true};
  int rockets_ = 0, obstacles_ = 0;
};

}  // namespace vantor::testing
