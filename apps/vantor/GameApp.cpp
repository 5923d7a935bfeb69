#include "apps/vantor/GameApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "game/autoplay/Autopilot.h"
#include "game/autoplay/LevelTally.h"
#include "game/autoplay/PanelButtons.h"
#include "game/session/Trace.h"
#include "commons/data/Persistence.h"
#include "commons/data/SaveFileReader.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "commons/utility/WallClock.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/app/FramePacer.h"
#include "platform/app/Screenshot.h"
#include "platform/app/SdlGlContext.h"
#include "platform/app/SdlWindow.h"
#include "platform/app/WindowClock.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/input/SdlInputSource.h"
#include "platform/io/IoError.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/UiOverlay.h"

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

// Where the calendar of a run on the virtual clock starts (UTC).
const tarvo::Commons::Utility::DateTime kRunCalendarStart =
    tarvo::Commons::Utility::DateTime::FromCivil(2026, 1, 1, 0, 0, 0,
                                                 tarvo::Commons::Utility::DateTimeKind::Utc);

// The body of the rider the camera follows, if one is riding.
platform::Rigidbody* FindRiderBody() {
  auto* player =
      dynamic_cast<platform::Component*>(tarvo::Commons::Player::PlayerEntity::Current());
  if (player == nullptr) return nullptr;
  return player->gameObject().GetComponentInChildren<platform::Rigidbody>();
}

// A script played as it was recorded: its pointers are a mouse when it presses the mouse's
// button (-1), else fingers, so the game listens to the same pointer as when it was made.
std::unique_ptr<platform::input::ScriptedInputSource> ScriptSource(
    const std::filesystem::path& path) {
  auto events = platform::input::ReadInputScript(path);
  const bool mouse = std::any_of(events.begin(), events.end(), [](const auto& e) {
    return e.kind != platform::input::InputEventKind::Key && e.pointerId == -1;
  });
  return std::make_unique<platform::input::ScriptedInputSource>(std::move(events), !mouse);
}

// F12's picture of the window, in the data directory under a name not taken yet.
void WriteScreenshot(const platform::Image& image) {
  const auto path = platform::NextScreenshotPath(platform::Application::PersistentDataPath(),
                                                 std::chrono::system_clock::now());
  try {
    platform::WritePng(path, image);
    platform::log::Info("Screenshot written to {}", path.string());
  } catch (const std::exception& e) {
    platform::log::Error("Screenshot not written: {}", e.what());
  }
}

}  // namespace

int RunGame(const RunOptions& options) {
  if (options.dataDir) platform::Application::SetPersistentDataPath(*options.dataDir);
  // Made before the engine, whose renderer holds the window's GL context until it ends.
  std::optional<platform::SdlWindow> window;
  if (!options.headless && !options.capturePath) {
    platform::WindowSettings settings;
    settings.size = {options.windowWidth, options.windowHeight};
    settings.fullscreen = options.fullscreen;
    // A recording replays on a screen of one size.
    settings.resizable = !options.recordPath;
    settings.vsync = options.paceFrames;
    try {
      window.emplace(settings);
    } catch (const platform::WindowUnavailable& e) {
      RunOptions instead = options;
      PlayHeadlessInstead(instead, std::string("cannot open a window (") + e.what() + ")");
      return RunGame(instead);
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  tarvo::Vantor::Init::RegisterAllTypes();
  // A window plays on the wall clock, except when recording: the replay's virtual clock steps
  // 1/60 s a frame, so the recording run does too.
  platform::WindowClock* windowClock = nullptr;
  std::unique_ptr<platform::Clock> clock;
  if (window && !options.recordPath) {
    auto real = std::make_unique<platform::WindowClock>();
    windowClock = real.get();
    clock = std::move(real);
  } else {
    clock = std::make_unique<platform::VirtualClock>();
  }
  // On the virtual clock the calendar follows it from a fixed moment, so the dates in timer ids
  // repeat and the same command writes the same trace. Outlives the engine.
  tarvo::Commons::Utility::RunWallClock runCalendar(kRunCalendarStart);
  std::optional<tarvo::Commons::Utility::ScopedWallClock> runCalendarInPlace;
  if (windowClock == nullptr) runCalendarInPlace.emplace(runCalendar);
  platform::Engine engine(std::move(clock));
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
  platform::SdlGlContext* windowContext = nullptr;
  if (window) {
    auto context = window->TakeContext();
    windowContext = static_cast<platform::SdlGlContext*>(context.get());
    renderer = &engine.AddModule<platform::RenderModule>(engine, std::move(context));
    renderer->findShadowSurface = platform::PhysicsShadowSurface();
  }
  if (renderer != nullptr) platform::ui::AddUiOverlay(engine);
  // The home panel's start button, and with advance the result panels' buttons, tapped as a
  // finger would. The autopilot presses start, and a run of several levels starts and goes on
  // after each result.
  PanelButtons buttons(options.startLevel || options.autoplay || options.levels.has_value(),
                       options.advance || options.levels.has_value());
  // The finger: a script, the autopilot, or nobody. A bad script stops the run here, before
  // anything is loaded or saved.
  platform::input::SdlInputSource* windowInput = nullptr;
  try {
    platform::input::InputModule* input = nullptr;
    if (options.script)
      input = &platform::input::AddInput(engine, buttons.Wrap(ScriptSource(*options.script)));
    else if (options.autoplay)
      input = &platform::input::AddInput(engine, buttons.Wrap(std::make_unique<Autopilot>()));
    else if (window) {
      auto source = std::make_unique<platform::input::SdlInputSource>(
          window->handle(), platform::input::SdlInputSource::TouchScreenPresent());
      windowInput = source.get();
      input = &platform::input::AddInput(engine, buttons.Wrap(std::move(source)));
    } else
      input = &platform::input::AddInput(
          engine, buttons.Wrap(std::make_unique<platform::input::NullInputSource>()));
    // The screen is known before anything loads that lays itself out by it.
    if (window) {
      const glm::ivec2 drawable = window->drawableSize();
      if (drawable.x > 0 && drawable.y > 0) input->SetScreenSize(drawable.x, drawable.y);
    } else if (options.screenSize) {
      input->SetScreenSize(options.screenSize->first, options.screenSize->second);
    }
    if (options.recordPath) {
      input->SetRecorder(std::make_unique<platform::input::ScriptRecorder>(*options.recordPath));
      const glm::ivec2 screen = input->screenSize();
      platform::log::Info("Recording the input to {} ({}x{} screen)", options.recordPath->string(),
                          screen.x, screen.y);
    }
  } catch (const std::exception& e) {
    // An InputScriptError names the file, the line and the field.
    platform::log::Error("Stopping: {}", e.what());
    return kExitError;
  }
  if (options.seed)
    tarvo::Commons::Utility::MathUtility::Seed(*options.seed);
  else if (options.headless || options.recordPath)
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
  auto sendFocus = [&](bool focused) {
    if (trace) trace->Write("applicationFocus", {{"focused", focused}});
    platform::Application::OnFocus.Raise(focused);
    engine.SendApplicationFocus(focused);
  };
  platform::FramePacer pacer(options.paceFrames ? kWindowFrameRate : 0);
  platform::WindowHandlers windowHandlers;
  // Closing the window saves and quits: the run's way out sends the pause, which saves.
  windowHandlers.closeRequested = [] { platform::Application::Quit(); };
  windowHandlers.paused = [&](bool paused) {
    // A finger or button held down while the window goes away is let go.
    if (paused && windowInput != nullptr) windowInput->ReleaseAll();
    if (windowClock != nullptr) paused ? windowClock->Pause() : windowClock->Resume();
    if (!paused) pacer.Restart();
    sendPause(paused);
  };
  windowHandlers.focused = [&](bool focused) {
    if (!focused && windowInput != nullptr) windowInput->ReleaseAll();
    sendFocus(focused);
  };
  windowHandlers.screenshotKey = [&] {
    if (windowContext != nullptr) windowContext->KeepNextFrame();
  };
  windowHandlers.input = [&](const SDL_Event& event) {
    return windowInput != nullptr && windowInput->HandleEvent(event);
  };
  platform::Image screenshot;

  int exitCode = 0;
  bool stoppedOnError = false;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &engine, [&](const std::string& scene, const std::string& error) {
        platform::log::Error("Stopping: scene '{}' could not be loaded: {}", scene, error);
        exitCode = kExitSceneLoadFailed;
        stoppedOnError = true;
        platform::Application::Quit(kExitSceneLoadFailed);
      });

  bool progressed = false;
  LevelEvents::OnLevelResulted.Subscribe(&options, [&](int, bool) { progressed = true; });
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
      if (window) {
        if (options.beforeWindowFrame) options.beforeWindowFrame(engine.time().frameCount);
        window->PumpEvents(windowHandlers);
        // A paused window draws nothing and its game stands still until it is back.
        while (window->paused() && !platform::Application::QuitRequested() && gSignal == 0) {
          window->WaitForEvent(100);
          window->PumpEvents(windowHandlers);
        }
        if (platform::Application::QuitRequested() || gSignal != 0) break;
        // The camera follows the rider: it gets the rider's interpolation.
        if (auto* rider = FindRiderBody()) renderer->cameraBody = rider;
      }
      engine.RunFrame();
      if (window) {
        if (windowContext->TakeKeptFrame(screenshot)) WriteScreenshot(screenshot);
        pacer.Wait();
      }
      if (tally && tally->done()) break;
      buttons.AfterFrame(engine);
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
  if (options.capturePath && renderer != nullptr && !stoppedOnError && gSignal == 0) {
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
  if (options.recordPath && window) {
    const glm::ivec2 screen = window->drawableSize();
    platform::log::Info(
        "Recorded {} frames of input: vantor --headless --script {} --size {}x{} "
        "--frames {} replays them",
        engine.time().frameCount, options.recordPath->string(), screen.x, screen.y,
        engine.time().frameCount);
  }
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

void PlayHeadlessInstead(RunOptions& options, const std::string& why) {
  options.headless = true;
  options.noDisplay = true;
  if (!options.script) options.autoplay = true;
  if (!options.seconds && !options.frames && !options.levels)
    options.levels = LevelCount(options.contentRoot);
  std::cerr << "vantor: " << why << ": playing the levels headless with the autopilot\n";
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
