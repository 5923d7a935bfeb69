#include "apps/vantor/GameApp.h"

#include <atomic>
#include <csignal>
#include <iostream>

#include <nlohmann/json.hpp>

#include "apps/vantor/Trace.h"
#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/IoError.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"

namespace vantor::app {
namespace {

std::atomic<int> gSignal{0};

extern "C" void OnSignal(int signal) {
  gSignal = signal;
}

using tarvo::Commons::Init::BaseGameSystems;
using tarvo::Commons::Levels::LevelEvents;

}  // namespace

int RunGame(const RunOptions& options) {
  if (options.dataDir) platform::Application::SetPersistentDataPath(*options.dataDir);
  if (!options.headless)
    platform::log::Warning("no window renderer in this build yet: running headless");
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  tarvo::Vantor::Init::RegisterAllTypes();
  platform::Engine engine(std::make_unique<platform::VirtualClock>());
  tarvo::Vantor::Init::AddGameModules(engine, options.contentRoot);
  std::optional<Trace> trace;
  if (options.tracePath) trace.emplace(engine, *options.tracePath);

  int exitCode = 0;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &engine, [&](const std::string& scene, const std::string& error) {
        platform::log::Error("Stopping: scene '{}' could not be loaded: {}", scene, error);
        exitCode = 1;
        platform::Application::Quit(1);
      });

  // The buttons of panels that are not built yet, pressed at the start of the next frame so
  // the level's own handlers of the same event have run.
  bool pressStart = false, pressNext = false, pressRestart = false;
  bool firstLevel = true;
  LevelEvents::OnLevelCreated.Subscribe(&options, [&](int) {
    if (options.startLevel && firstLevel) pressStart = true;
    firstLevel = false;
  });
  LevelEvents::OnLevelResulted.Subscribe(&options, [&](int, bool success) {
    if (!options.advance) return;
    (success ? pressNext : pressRestart) = true;
  });

  engine.sceneManager().LoadSceneAsync("Init");
  const double endTime = options.seconds.value_or(0.0);
  try {
    while (!platform::Application::QuitRequested() && gSignal == 0) {
      if (options.frames && engine.time().frameCount >= *options.frames) break;
      if (options.seconds && engine.time().time >= endTime) break;
      engine.RunFrame();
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
    }
  } catch (const std::exception& e) {
    platform::log::Error("Stopping on an error: {}", e.what());
    exitCode = 2;
  }
  if (gSignal != 0) platform::log::Info("Stopping on signal {}", gSignal.load());
  // Like a phone backgrounding the app: the pause notification saves progress.
  engine.SendApplicationPause(true);
  LevelEvents::OnLevelCreated.UnsubscribeAll(&options);
  LevelEvents::OnLevelResulted.UnsubscribeAll(&options);
  // The systems hold on to the engine's scene manager; they go before it does.
  tarvo::Vantor::Init::GameSystems::ResetAll();
  if (platform::Application::QuitRequested())
    exitCode = std::max(exitCode, platform::Application::ExitCode());
  return exitCode;
}

int DumpSave(const std::optional<std::filesystem::path>& file,
             const std::optional<std::filesystem::path>& dataDir) {
  if (dataDir) platform::Application::SetPersistentDataPath(*dataDir);
  const auto path = file.value_or(platform::Application::PersistentDataPath() /
                                  tarvo::Commons::Data::Persistence::kFileName);
  try {
    const auto map = platform::io::DecodeSaveMap(platform::io::ReadFile(path));
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : map) {
      if (const auto* i = std::get_if<std::int32_t>(&value))
        out[std::to_string(key)] = *i;
      else if (const auto* s = std::get_if<std::string>(&value))
        out[std::to_string(key)] = *s;
      else
        out[std::to_string(key)] = nullptr;
    }
    std::cout << out.dump(2) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << path.string() << ": " << e.what() << '\n';
    return 1;
  }
}

}  // namespace vantor::app
