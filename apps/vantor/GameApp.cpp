#include "apps/vantor/GameApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "commons/data/Persistence.h"
#include "commons/data/SaveFileReader.h"
#include "game/levels/SceneList.h"
#include "game/session/GameSession.h"
#include "platform/app/Application.h"
#include "platform/app/FramePacer.h"
#include "platform/app/Screenshot.h"
#include "platform/app/SdlGlContext.h"
#include "platform/app/SdlWindow.h"
#include "platform/app/WindowClock.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/content/Json.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/input/SdlInputSource.h"
#include "platform/io/IoError.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"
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
  // An empty name would mean the player's own data directory, not the one asked for.
  if (options.dataDir && options.dataDir->empty()) {
    platform::log::Error("Stopping: the data directory is empty; name a directory");
    return kExitError;
  }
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
  std::optional<GameSession> made;
  try {
    made.emplace(options, std::move(clock), windowClock == nullptr);
  } catch (const std::exception& e) {
    // Settings read as the engine is built (the physics settings): nothing has run or saved.
    platform::log::Error("Stopping: {}", e.what());
    return kExitError;
  }
  GameSession& session = *made;
  platform::Engine& engine = session.engine();
  // The sound goes into a file on the game clock with --audio-out, else to the sound card in a
  // window; a headless run without a file mixes silently.
  auto& audio = engine.Module<platform::AudioModule>();
  if (options.audioOutPath) {
    try {
      audio.SetOutput(platform::MakeWavAudioOutput(*options.audioOutPath));
    } catch (const platform::io::IoError& e) {
      platform::log::Error("Stopping: no sound can be written: {}", e.what());
      return kExitError;
    }
  } else if (window) {
    audio.SetOutput(platform::OpenSdlAudioOutput());
  }
  platform::RenderModule* renderer = nullptr;
  if (options.capturePath) {
    try {
      renderer = &session.AddRenderer(std::make_unique<platform::EglOffscreenContext>(
          glm::ivec2(options.captureWidth, options.captureHeight)));
    } catch (const std::exception& e) {
      std::cerr << "vantor: cannot capture " << options.capturePath->string()
                << ": no off-screen renderer (" << e.what() << ")\n";
      return kExitCaptureFailed;
    }
    // A capture simulates up to its moment without drawing and draws only its last frames;
    // the renderer still follows every physics step, so the bodies' poses in between are right.
    engine.SetRendering(false);
  }
  constexpr double kCaptureLead = 0.1;  // game seconds of frames drawn before the capture

  platform::SdlGlContext* windowContext = nullptr;
  if (window) {
    auto context = window->TakeContext();
    windowContext = static_cast<platform::SdlGlContext*>(context.get());
    renderer = &session.AddRenderer(std::move(context));
  }
  // The finger: a script, the autopilot, the window's pointers or nobody. A bad script stops
  // the run here, before anything is loaded or saved.
  platform::input::SdlInputSource* windowInput = nullptr;
  try {
    std::unique_ptr<platform::input::SdlInputSource> device;
    if (window && !options.script && !options.autoplay) {
      device = std::make_unique<platform::input::SdlInputSource>(
          window->handle(), platform::input::SdlInputSource::TouchScreenPresent());
      windowInput = device.get();
    }
    auto& input = session.AddInput(std::move(device));
    // The screen is known before anything loads that lays itself out by it.
    if (window) {
      const glm::ivec2 drawable = window->drawableSize();
      if (drawable.x > 0 && drawable.y > 0) input.SetScreenSize(drawable.x, drawable.y);
    }
  } catch (const std::exception& e) {
    // An InputScriptError names the file, the line and the field.
    platform::log::Error("Stopping: {}", e.what());
    return kExitError;
  }
  try {
    session.Start();
  } catch (const std::exception& e) {
    // A trace or recording that cannot be opened: nothing has loaded or been saved yet.
    platform::log::Error("Stopping: {}", e.what());
    return kExitError;
  }
  platform::FramePacer pacer(options.paceFrames ? kWindowFrameRate : 0);
  platform::WindowHandlers windowHandlers;
  // Closing the window saves and quits: the run's way out sends the pause, which saves.
  windowHandlers.closeRequested = [] { platform::Application::Quit(); };
  windowHandlers.paused = [&](bool paused) {
    // A finger or button held down while the window goes away is let go.
    if (paused && windowInput != nullptr) windowInput->ReleaseAll();
    if (windowClock != nullptr) paused ? windowClock->Pause() : windowClock->Resume();
    if (!paused) pacer.Restart();
    session.SendPause(paused);
  };
  windowHandlers.focused = [&](bool focused) {
    if (!focused && windowInput != nullptr) windowInput->ReleaseAll();
    session.SendFocus(focused);
  };
  windowHandlers.screenshotKey = [&] {
    if (windowContext != nullptr) windowContext->KeepNextFrame();
  };
  windowHandlers.input = [&](const SDL_Event& event) {
    return windowInput != nullptr && windowInput->HandleEvent(event);
  };
  platform::Image screenshot;

  int exitCode = 0;
  try {
    while (!session.Ended() && gSignal == 0) {
      if (window) {
        if (options.beforeWindowFrame) options.beforeWindowFrame(engine.time().frameCount);
        window->PumpEvents(windowHandlers);
        // A paused window draws nothing and its game stands still until it is back.
        while (window->paused() && !platform::Application::QuitRequested() && gSignal == 0) {
          window->WaitForEvent(100);
          window->PumpEvents(windowHandlers);
        }
        if (platform::Application::QuitRequested() || gSignal != 0) break;
      }
      if (options.capturePath && engine.time().time + kCaptureLead >= options.captureAt)
        engine.SetRendering(true);
      session.Step();
      if (window) {
        if (windowContext->TakeKeptFrame(screenshot)) WriteScreenshot(screenshot);
        pacer.Wait();
      }
    }
  } catch (const std::exception& e) {
    session.StopOnError(e);
  }
  if (options.capturePath && renderer != nullptr && !session.stoppedOnError() && gSignal == 0) {
    session.FollowRider();
    if (options.timedDraws > 0) {
      platform::TimeDraws(*renderer, options.timedDraws, engine.time().time,
                          {options.captureWidth, options.captureHeight});
    }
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
  // A recording that misses events would replay another session; Finish says so.
  if (options.recordPath && window && !session.recordingFailed()) {
    const glm::ivec2 screen = window->drawableSize();
    platform::log::Info(
        "Recorded {} frames of input: vantor --headless --script {} --size {}x{} "
        "--frames {} replays them",
        engine.time().frameCount, options.recordPath->string(), screen.x, screen.y,
        engine.time().frameCount);
  }
  return session.Finish(exitCode);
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
  return std::max<int>(
      1, static_cast<int>(tarvo::Vantor::Levels::ReadSceneList(contentRoot).names.size()));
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
