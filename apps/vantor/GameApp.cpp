#include "apps/vantor/GameApp.h"

#include <atomic>
#include <csignal>
#include <iostream>

#include <nlohmann/json.hpp>

#include "apps/vantor/Trace.h"
#include "commons/data/Persistence.h"
#include "commons/data/SaveFileReader.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/io/IoError.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"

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

}  // namespace

int RunGame(const RunOptions& options) {
  if (options.dataDir) platform::Application::SetPersistentDataPath(*options.dataDir);
  if (!options.headless)
    platform::log::Warning("no window renderer in this build yet: running headless");
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  tarvo::Vantor::Init::RegisterAllTypes();
  platform::Engine engine(std::make_unique<platform::VirtualClock>());
  auto& resources = tarvo::Vantor::Init::AddGameModules(engine, options.contentRoot);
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
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &engine, [&](const std::string& scene, const std::string& error) {
        platform::log::Error("Stopping: scene '{}' could not be loaded: {}", scene, error);
        exitCode = kExitSceneLoadFailed;
        platform::Application::Quit(kExitSceneLoadFailed);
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
      if (options.pauseEvery && engine.time().frameCount % *options.pauseEvery == 0) {
        sendPause(true);
        sendPause(false);
      }
    }
  } catch (const std::exception& e) {
    platform::log::Error("Stopping on an error: {}", e.what());
    exitCode = kExitError;
  }
  if (gSignal != 0) platform::log::Info("Stopping on signal {}", gSignal.load());
  // Like a phone backgrounding the app: the pause notification saves progress.
  sendPause(true);
  if (const auto* store = Persistence::Existing();
      store != nullptr && store->LastSaveError().has_value()) {
    platform::log::Error("Progress was not saved to {}: {}", store->FilePath().string(),
                         *store->LastSaveError());
    // A windowed game has already said so in its log; a headless run tells its caller.
    if (options.headless && exitCode == 0) exitCode = kExitSaveFailed;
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
