#include "apps/vantor/GameApp.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "apps/vantor/Autopilot.h"
#include "apps/vantor/LevelTally.h"
#include "apps/vantor/Trace.h"
#include "commons/data/Persistence.h"
#include "commons/data/SaveFileReader.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/io/IoError.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/RenderModule.h"

namespace vantor::app {
namespace {

std::atomic<int> gSignal{0};

extern "C" void OnSignal(int signal) {
  gSignal = signal;
}

using tarvo::Commons::Data::Persistence;
using tarvo::Commons::Data::SaveFileState;
using tarvo::Commons::Init::BaseGameSystems;
using tarvo::Commons::Levels::LevelEvents;

// The body of the rider the camera follows, if one is riding.
platform::Rigidbody* FindRiderBody() {
  auto* player =
      dynamic_cast<platform::Component*>(tarvo::Commons::Player::PlayerEntity::Current());
  if (player == nullptr) return nullptr;
  return player->gameObject().GetComponentInChildren<platform::Rigidbody>();
}

}  // namespace

int RunGame(const RunOptions& options) {
  if (options.dataDir) platform::Application::SetPersistentDataPath(*options.dataDir);
  if (!options.headless && !options.capturePath)
    platform::log::Warning("no window renderer in this build yet: running headless");
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  tarvo::Vantor::Init::RegisterAllTypes();
  platform::Engine engine(std::make_unique<platform::VirtualClock>());
  auto& resources = tarvo::Vantor::Init::AddGameModules(engine, options.contentRoot);
  // After the physics world, so bodies are drawn at interpolated poses.
  platform::RenderModule* renderer = nullptr;
  if (options.capturePath) {
    try {
      renderer = &engine.AddModule<platform::RenderModule>(
          engine, std::make_unique<platform::EglOffscreenContext>(
                      glm::ivec2(options.captureWidth, options.captureHeight)));
    } catch (const std::exception& e) {
      std::cerr << "vantor: cannot capture " << options.capturePath->string()
                << ": no off-screen renderer (" << e.what() << ")\n";
      return kExitCaptureFailed;
    }
    renderer->findShadowSurface = platform::PhysicsShadowSurface();
  }
  // The finger: a script, the autopilot, or nobody. A bad script stops the run here, before
  // anything is loaded or saved.
  try {
    if (options.script)
      platform::input::AddScriptedInput(engine, *options.script);
    else if (options.autoplay)
      platform::input::AddInput(engine, std::make_unique<Autopilot>());
    else
      platform::input::AddInput(engine, std::make_unique<platform::input::NullInputSource>());
  } catch (const std::exception& e) {
    // An InputScriptError names the file, the line and the field.
    platform::log::Error("Stopping: {}", e.what());
    return kExitError;
  }
  if (options.seed)
    tarvo::Commons::Utility::MathUtility::Seed(*options.seed);
  else if (options.headless)
    tarvo::Commons::Utility::MathUtility::Seed(kHeadlessSeed);
  // The saved player template name must name one of this content's templates.
  Persistence::SetPlayerTemplateCheck(
      [&resources](const std::string& name) { return resources.TemplateExists(name); });
  std::optional<Trace> trace;
  if (options.tracePath) trace.emplace(engine, *options.tracePath);
  auto sendPause = [&](bool paused) {
    if (trace) trace->Write("applicationPause", {{"paused", paused}});
    platform::Application::OnPause.Raise(paused);
    engine.SendApplicationPause(paused);
  };

  int exitCode = 0;
  bool stoppedOnError = false;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &engine, [&](const std::string& scene, const std::string& error) {
        platform::log::Error("Stopping: scene '{}' could not be loaded: {}", scene, error);
        exitCode = kExitSceneLoadFailed;
        stoppedOnError = true;
        platform::Application::Quit(kExitSceneLoadFailed);
      });

  // The buttons of panels that are not built yet, pressed at the start of the next frame so
  // the level's own handlers of the same event have run. The autopilot presses start, and a
  // run of several levels starts and goes on after each result.
  const bool startLevel = options.startLevel || options.autoplay || options.levels.has_value();
  const bool advance = options.advance || options.levels.has_value();
  bool pressStart = false, pressNext = false, pressRestart = false;
  bool firstLevel = true;
  bool progressed = false;
  LevelEvents::OnLevelCreated.Subscribe(&options, [&](int) {
    if (startLevel && firstLevel) pressStart = true;
    firstLevel = false;
  });
  LevelEvents::OnLevelResulted.Subscribe(&options, [&](int, bool success) {
    progressed = true;
    if (!advance) return;
    (success ? pressNext : pressRestart) = true;
  });
  std::optional<LevelTally> tally;
  if (options.levels) tally.emplace(engine.sceneManager(), *options.levels, std::cout);

  engine.sceneManager().LoadSceneAsync("Init");
  std::optional<double> endTime = options.seconds;
  if (options.capturePath) endTime = options.captureAt;
  if (options.levels && !options.seconds && !options.frames)
    endTime = kSecondsPerLevel * std::max(1, *options.levels);
  try {
    while (!platform::Application::QuitRequested() && gSignal == 0) {
      if (options.frames && engine.time().frameCount >= *options.frames) break;
      if (endTime && engine.time().time >= *endTime) break;
      engine.RunFrame();
      if (tally && tally->done()) break;
      auto* levels = BaseGameSystems::LevelSystem();
      if (levels != nullptr && pressStart) {
        pressStart = false;
        levels->StartLevel();
      }
      if (levels != nullptr && pressNext) {
        pressNext = false;
        levels->StartNextLevel(true);
      }
      if (levels != nullptr && pressRestart) {
        pressRestart = false;
        levels->RestartLevel(true);
      }
      if (options.pauseEvery && engine.time().frameCount % *options.pauseEvery == 0) {
        sendPause(true);
        sendPause(false);
      }
    }
  } catch (const std::exception& e) {
    platform::log::Error("Stopping on an error: {}", e.what());
    exitCode = kExitError;
    stoppedOnError = true;
  }
  if (renderer != nullptr && !stoppedOnError && gSignal == 0) {
    // The camera follows the rider: it gets the rider's interpolation.
    if (auto* player = FindRiderBody()) renderer->cameraBody = player;
    try {
      platform::CaptureFrame(engine, *options.capturePath, options.captureWidth,
                             options.captureHeight);
      std::cout << "wrote " << options.capturePath->string() << " (" << options.captureWidth << "x"
                << options.captureHeight << ", game time " << engine.time().time << " s)\n";
    } catch (const std::exception& e) {
      std::cerr << "vantor: cannot capture " << options.capturePath->string() << ": " << e.what()
                << "\n";
      exitCode = kExitCaptureFailed;
    }
  }
  if (gSignal != 0) platform::log::Info("Stopping on signal {}", gSignal.load());
  if (tally && !tally->allCompleted()) {
    if (!tally->done())
      platform::log::Error("Stopping with {} of {} levels played", tally->played(),
                           *options.levels);
    if (exitCode == 0) exitCode = kExitLevelsNotCompleted;
  }
  // Like a phone backgrounding the app: the pause notification saves progress. A run that broke
  // off on an error before any result has none to keep, and its save file stays as it was.
  if (stoppedOnError && !progressed)
    platform::log::Info("No level had a result: the save file is left as it was");
  else
    sendPause(true);
  if (const auto* store = Persistence::Existing();
      store != nullptr && store->LastSaveError().has_value()) {
    platform::log::Error("Progress was not saved to {}: {}", store->FilePath().string(),
                         *store->LastSaveError());
    // A windowed game has already said so in its log; a headless run tells its caller.
    if (options.headless && !options.noDisplay && exitCode == 0) exitCode = kExitSaveFailed;
  }
  LevelEvents::OnLevelCreated.UnsubscribeAll(&options);
  LevelEvents::OnLevelResulted.UnsubscribeAll(&options);
  // The systems hold on to the engine's scene manager; they go before it does.
  tarvo::Vantor::Init::GameSystems::ResetAll();
  Persistence::SetPlayerTemplateCheck({});
  if (platform::Application::QuitRequested())
    exitCode = std::max(exitCode, platform::Application::ExitCode());
  return exitCode;
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  return false;
}

int LevelCount(const std::filesystem::path& contentRoot) {
  std::ifstream in(contentRoot / "settings" / "LevelScenes.json");
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) return 1;
  const auto fields = json.find("fields");
  if (fields == json.end() || !fields->is_object()) return 1;
  const auto names = fields->find("names");
  if (names == fields->end() || !names->is_array()) return 1;
  return std::max<int>(1, static_cast<int>(names->size()));
}

int DumpSave(const std::optional<std::filesystem::path>& file,
             const std::optional<std::filesystem::path>& dataDir) {
  if (dataDir) platform::Application::SetPersistentDataPath(*dataDir);
  const auto path =
      file.value_or(platform::Application::PersistentDataPath() / Persistence::kFileName);
  const std::string name = "vantor: " + path.string() + ": ";
  // The same reading as the game's load, without its template check: no content is loaded.
  const auto reading = tarvo::Commons::Data::ReadSaveFile(path, {});
  switch (reading.state) {
    case SaveFileState::Missing:
      std::cerr << name << "no save file\n";
      return 1;
    case SaveFileState::Unreadable:
      std::cerr << name << "cannot be read (" << reading.problem
                << "); the game keeps progress in memory only and does not save over this file\n";
      return 1;
    case SaveFileState::Unsuitable:
    case SaveFileState::Corrupt:
      std::cerr << name << reading.problem
                << "; the game moves it aside and starts without progress\n";
      return 1;
    case SaveFileState::Loaded:
      break;
  }
  nlohmann::json out = nlohmann::json::object();
  // As stored, also the values the game would not use.
  for (const auto& [key, value] : platform::io::DecodeSaveMap(reading.bytes)) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
      out[std::to_string(key)] = *i;
    else if (const auto* s = std::get_if<std::string>(&value))
      out[std::to_string(key)] = *s;
    else
      out[std::to_string(key)] = nullptr;
  }
  std::cout << out.dump(2) << '\n';
  for (const auto& value : reading.unusable)
    std::cerr << name << "key " << value.key << " holds " << value.value << ", not "
              << value.expected << "; the game uses its default and keeps this file aside\n";
  return 0;
}

}  // namespace vantor::app
