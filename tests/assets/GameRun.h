#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "commons/data/CommonData.h"
#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/Level.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/init/GameInitializer.h"
#include "game/init/GameSystems.h"
#include "game/player/RocketEvents.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputSource.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/time/Clock.h"

namespace tarvo::Vantor::testing {

namespace fs = std::filesystem;

inline fs::path ContentRoot() {
  return fs::path(VANTOR_SOURCE_DIR) / "assets";
}

// One step of a planned ride: from `distance` on along the track, ride `side` metres to the
// right of the centre line.
struct RouteStep {
  float distance = 0.0f;
  float side = 0.0f;
};

// The route of a level's description (tools/levels/<scene>.json), the path its designer rides.
inline std::vector<RouteStep> DescribedRoute(const std::string& scene) {
  std::ifstream in(fs::path(VANTOR_SOURCE_DIR) / "tools" / "levels" / (scene + ".json"));
  const nlohmann::json description = nlohmann::json::parse(in);
  std::vector<RouteStep> route;
  for (const auto& step : description.value("route", nlohmann::json::array()))
    route.push_back({step[0].get<float>(), step[1].get<float>()});
  return route;
}

// A finger on a 1080 x 1920 phone: it touches the screen once the level has started and then
// swipes sideways so the rider keeps to the route. It reads the rider's distance and offset
// from the movement handler, but acts on the game only through pointer events.
class RouteFinger final : public platform::input::InputSource {
 public:
  static constexpr float kSwipeRadius = 108.0f;       // the swipe input's radius on this screen
  static constexpr float kMaxPixelsPerFrame = 60.0f;  // a brisk swipe

  explicit RouteFinger(std::vector<RouteStep> route) : route_(std::move(route)) {}

  void LevelStarted() { wantsPress_ = true; }

  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override {
    using platform::input::InputEventKind;
    if (wantsPress_) {
      wantsPress_ = false;
      pressed_ = true;
      x_ = 540.0f;
      out.push_back({gameTime, InputEventKind::Down, 0, {x_, kY}});
      return;
    }
    if (!pressed_ || route_.empty()) return;
    auto* player =
        dynamic_cast<Gameplay::VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current());
    if (player == nullptr || player->LevelEnded()) return;
    const Gameplay::PlayerMovementHandler& movement = player->MovementHandler();
    float side = route_.front().side;
    for (const RouteStep& step : route_)
      if (movement.ElapsedDistance() >= step.distance) side = step.side;
    // The rider's offset is along the track's left-pointing radial; a swipe to the right
    // moves it right, twice as far while rockets lift it.
    const float gain = movement.IsPlayerSurfing()
                           ? movement.GetSettings().DragMultiplierWithRocket()
                           : movement.GetSettings().DragMultiplierNoRocket();
    float dx = (movement.LateralShift() + side) * kSwipeRadius / gain;
    if (std::abs(dx) < 0.5f) return;
    dx = std::clamp(dx, -kMaxPixelsPerFrame, kMaxPixelsPerFrame);
    if (x_ + dx < 60.0f || x_ + dx > 1020.0f) {
      // Out of screen: lift the finger and put it down in the middle again.
      out.push_back({gameTime, InputEventKind::Up, 0, {x_, kY}});
      wantsPress_ = true;
      return;
    }
    x_ += dx;
    out.push_back({gameTime, InputEventKind::Drag, 0, {x_, kY}});
  }

  bool SupportsTouch() const override { return true; }

 private:
  static constexpr float kY = 700.0f;
  std::vector<RouteStep> route_;
  bool wantsPress_ = false;
  bool pressed_ = false;
  float x_ = 540.0f;
};

struct LevelRun {
  std::string scene;
  bool completed = false;
  bool failed = false;
  float distance = 0.0f;  // along the track when the level ended
  int rocketsCollected = 0;
  int rocketsLaunched = 0;
  int obstaclesDestroyed = 0;
  int attackZoneEntries = 0;
  double seconds = 0.0;          // game time from the level's start to its end
  std::vector<std::string> log;  // what happened, with the distance it happened at
  std::string error;             // a scene that could not be loaded, or what stopped the run
};

// Plays the level of the given index from a save file that holds it, the way the game starts:
// Init, then Main, then the level, started by the start button, with the input of `source`;
// `levelStarted` runs when the level starts.
inline LevelRun PlayLevel(int levelIndex, std::unique_ptr<platform::input::InputSource> source,
                          const std::function<void()>& levelStarted = {},
                          double maxGameSeconds = 180.0) {
  using Commons::Data::Persistence;
  using Commons::Init::BaseGameSystems;
  using Commons::Levels::LevelEvents;
  using Commons::Player::PlayerEntity;

  Init::RegisterAllTypes();
  // A headless run's fixed seed: the same ride draws the same fragments and models.
  Commons::Utility::MathUtility::Seed(1);
  const fs::path data =
      fs::temp_directory_path() /
      ("vantor-content-play-" + std::to_string(::getpid()) + "-" + std::to_string(levelIndex));
  fs::remove_all(data);
  platform::Application::SetPersistentDataPath(data);
  Persistence::ResetInstance();
  Persistence::Instance().SetData<std::int32_t>(Commons::Data::CommonData::LevelIndex, levelIndex);
  Persistence::Instance().Save();
  Persistence::ResetInstance();

  LevelRun run;
  {
    platform::Engine engine(std::make_unique<platform::VirtualClock>());
    Init::AddGameModules(engine, ContentRoot());
    platform::input::AddInput(engine, std::move(source));

    bool pressStart = false;
    bool ended = false;
    double startTime = 0.0;
    auto note = [&](const std::string& what) {
      auto* player = dynamic_cast<Gameplay::VantorPlayerEntity*>(PlayerEntity::Current());
      char where[80];
      std::snprintf(
          where, sizeof where, "%7.3f s, %7.2f m, side %5.2f, stack %2d: ", engine.time().time,
          player->MovementHandler().ElapsedDistance(), -player->MovementHandler().LateralShift(),
          player->RocketStackController().StackedRocketCount());
      run.log.push_back(where + what);
    };
    auto finish = [&](bool success) {
      ended = true;
      (success ? run.completed : run.failed) = true;
      run.seconds = engine.time().time - startTime;
      auto* player = dynamic_cast<Gameplay::VantorPlayerEntity*>(PlayerEntity::Current());
      run.distance = player->MovementHandler().ElapsedDistance();
      note(success ? "completed" : "failed");
    };
    const int token = 0;
    LevelEvents::OnLevelCreated.Subscribe(&token, [&](int) { pressStart = true; });
    LevelEvents::OnLevelStarted.Subscribe(&token, [&](int) {
      startTime = engine.time().time;
      if (levelStarted) levelStarted();
      if (auto* level =
              dynamic_cast<Commons::Levels::Level*>(BaseGameSystems::LevelSystem()->CurrentLevel()))
        run.scene = level->World()->SceneName();
    });
    PlayerEntity::OnPlayerCompletedLevel.Subscribe(&token, [&] { finish(true); });
    PlayerEntity::OnPlayerFailedLevel.Subscribe(&token, [&] { finish(false); });
    Gameplay::GameplayEvents::OnRocketCollected.Subscribe(&token, [&] {
      ++run.rocketsCollected;
      note("rocket collected");
    });
    Gameplay::GameplayEvents::OnObstacleDestroyed.Subscribe(&token, [&] {
      ++run.obstaclesDestroyed;
      note("obstacle destroyed");
    });
    Gameplay::GameplayEvents::OnAttackPhaseUpdated.Subscribe(&token, [&](bool in) {
      if (!in) return;
      ++run.attackZoneEntries;
      note("attack zone entered");
    });
    Gameplay::RocketEvents::OnRocketLaunched.Subscribe(&token, [&](std::int32_t) {
      ++run.rocketsLaunched;
      note("rocket launched");
    });
    Gameplay::RocketEvents::OnRocketHit.Subscribe(&token, [&](Gameplay::DamageableType type) {
      note("rocket hit obstacle type " + std::to_string(static_cast<int>(type)));
    });

    engine.sceneManager().sceneLoadFailed.Subscribe(
        &token, [&](const std::string& scene, const std::string& why) {
          run.error = "scene '" + scene + "': " + why;
          ended = true;
        });

    engine.sceneManager().LoadSceneAsync("Init");
    try {
      while (!ended && engine.time().time < maxGameSeconds) {
        engine.RunFrame();
        if (pressStart) {
          pressStart = false;
          BaseGameSystems::LevelSystem()->StartLevel();
        }
      }
    } catch (const std::exception& e) {
      run.error = e.what();
    }
    engine.sceneManager().sceneLoadFailed.UnsubscribeAll(&token);
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
    Gameplay::GameplayEvents::ClearAll();
    Gameplay::RocketEvents::ClearAll();
    Init::GameSystems::ResetAll();
  }
  Persistence::ResetInstance();
  fs::remove_all(data);
  return run;
}

// Plays a level with a finger along `route`; a route with no steps only touches the screen
// once and never steers.
inline LevelRun PlayLevel(int levelIndex, std::vector<RouteStep> route) {
  auto finger = std::make_unique<RouteFinger>(std::move(route));
  RouteFinger* f = finger.get();
  return PlayLevel(levelIndex, std::move(finger), [f] { f->LevelStarted(); });
}

// Plays a level with an input script (the format of `vantor --script`), its times counted
// from the start of the run.
inline LevelRun PlayLevelScript(int levelIndex, const fs::path& script) {
  return PlayLevel(levelIndex, platform::input::ScriptedInputSource::FromFile(script));
}

}  // namespace tarvo::Vantor::testing
