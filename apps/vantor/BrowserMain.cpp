// The browser build's program: the page's address gives the options, the browser's animation
// frame drives the loop, and each frame is the same GameSession step the desktop runs.
#include <SDL2/SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/analytics/Analytics.h"
#include "game/checks/GeneratedLevels.h"
#include "game/session/GameSession.h"
#include "game/session/QueryOptions.h"
#include "platform/app/Application.h"
#include "platform/app/BackgroundJob.h"
#include "platform/app/BackgroundJobBrowserWorker.h"
#include "platform/app/BrowserPage.h"
#include "platform/app/SdlWindow.h"
#include "platform/app/WindowClock.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/input/InputModule.h"
#include "platform/input/SdlInputSource.h"
#include "platform/log/Log.h"
#include "platform/render/RenderModule.h"
#include "platform/services/AmplitudeClient.h"
#include "platform/services/BrowserHaptics.h"

namespace {

using vantor::app::GameSession;
using vantor::app::QueryOptions;

// The packaged content and the save folder in the browser's file system.
constexpr const char* kContentRoot = "/assets";
constexpr const char* kDataDirectory = "/data";
// A run on the virtual clock (the autopilot's) steps frames for this long per animation frame,
// then draws the last one: most of a refresh, since such a run plays as fast as it can.
constexpr double kVirtualFrameBudgetMs = 40.0;

class BrowserGame {
 public:
  BrowserGame(const QueryOptions& query, bool storageKept);
  void Frame();

 private:
  void FitViewport();
  void End();

  vantor::app::RunOptions options_;
  bool virtualClock_ = false;
  std::optional<platform::SdlWindow> window_;
  platform::WindowClock* windowClock_ = nullptr;
  std::unique_ptr<GameSession> session_;
  platform::RenderModule* renderer_ = nullptr;
  platform::input::InputModule* input_ = nullptr;
  platform::input::SdlInputSource* pointers_ = nullptr;
  platform::WindowHandlers handlers_;
  glm::ivec2 viewport_{0, 0};
  std::string loadError_;
  bool ended_ = false;
  // Time spent drawing the frames of a virtual-clock run, for the benchmarks.
  double drawMs_ = 0;
  long long draws_ = 0;
};

// The page owns the game until it closes; the browser calls into it through the main loop.
std::unique_ptr<BrowserGame> gGame;

BrowserGame::BrowserGame(const QueryOptions& query, bool storageKept) : options_(query.run) {
  if (!storageKept)
    platform::page::ShowMessage(
        "This browser window cannot keep your progress (private browsing, or storage is switched "
        "off): you can play, but progress will not be kept.",
        false);
  platform::Application::SetPersistentDataPath(kDataDirectory);
  // A phone's browser vibrates; elsewhere the recorder stays, and no feedback plays.
  if (platform::BrowserHapticPlugin::Available())
    platform::HapticPlugin::Install(std::make_unique<platform::BrowserHapticPlugin>());
  options_.contentRoot = kContentRoot;
  // Levels past the list are made by a worker running this same module.
  options_.levelProgram = platform::BackgroundJob::ThisProgram();
  if (query.trace) options_.traceSink = &platform::page::WriteTraceLine;
  if (query.analyticsEndpoint)
    platform::AmplitudeClient::SetEndpointOverride(*query.analyticsEndpoint);
  // As a desktop run's environment gives it; the parser took it only with a loopback endpoint.
  if (query.analyticsKey)
    ::setenv(tarvo::Vantor::Analytic::Analytics::kApiKeyEnvironmentVariable,
             query.analyticsKey->c_str(), 1);
  // The autopilot plays on the virtual clock, as a headless desktop run does, so the same
  // options give the same game.
  virtualClock_ = options_.autoplay;
  options_.headless = virtualClock_;

  viewport_ = platform::page::ViewportSize();
  platform::WindowSettings settings;
  settings.size = {std::max(1, viewport_.x), std::max(1, viewport_.y)};
  settings.resizable = true;
  try {
    window_.emplace(settings);
  } catch (const std::exception& e) {
    platform::page::ShowMessage(
        std::string("This browser cannot show the game: it has no WebGL 2 (") + e.what() + ").",
        true);
    ended_ = true;
    return;
  }
  std::unique_ptr<platform::Clock> clock;
  if (virtualClock_) {
    clock = std::make_unique<platform::VirtualClock>();
  } else {
    auto real = std::make_unique<platform::WindowClock>();
    windowClock_ = real.get();
    clock = std::move(real);
  }
  session_ = std::make_unique<GameSession>(options_, std::move(clock), virtualClock_);
  // A player hears the game through the page's audio; an autoplay run on the game clock mixes
  // silently, as a headless desktop run does.
  if (!virtualClock_)
    session_->engine().Module<platform::AudioModule>().SetOutput(platform::OpenSdlAudioOutput());
  renderer_ = &session_->AddRenderer(window_->TakeContext());
  renderer_->drawEachFrame = !virtualClock_;
  std::unique_ptr<platform::input::SdlInputSource> device;
  if (!options_.autoplay) {
    device = std::make_unique<platform::input::SdlInputSource>(window_->handle(), true);
    pointers_ = device.get();
  }
  input_ = &session_->AddInput(std::move(device));
  const glm::ivec2 drawable = window_->drawableSize();
  if (drawable.x > 0 && drawable.y > 0) input_->SetScreenSize(drawable.x, drawable.y);
  session_->engine().sceneManager().sceneLoadFailed.Subscribe(
      &session_->engine(), [this](const std::string& scene, const std::string& error) {
        loadError_ = "The game's content could not be loaded (" + scene + "): " + error;
      });
  session_->Start();

  handlers_.closeRequested = [] { platform::Application::Quit(); };
  handlers_.paused = [this](bool paused) {
    // A hidden page: a finger held down is let go, the game's clock stands still, and the
    // pause saves, as when a phone sends the app to the background.
    if (paused && pointers_ != nullptr) pointers_->ReleaseAll();
    if (windowClock_ != nullptr) paused ? windowClock_->Pause() : windowClock_->Resume();
    session_->SendPause(paused);
  };
  handlers_.focused = [this](bool focused) {
    if (!focused && pointers_ != nullptr) pointers_->ReleaseAll();
    session_->SendFocus(focused);
  };
  handlers_.input = [this](const SDL_Event& event) {
    return pointers_ != nullptr && pointers_->HandleEvent(event);
  };
  platform::page::OnPageHide([this] {
    if (!ended_ && session_ != nullptr && !window_->paused()) session_->SendPause(true);
  });
}

void BrowserGame::FitViewport() {
  const glm::ivec2 viewport = platform::page::ViewportSize();
  if (viewport == viewport_ || viewport.x <= 0 || viewport.y <= 0) return;
  viewport_ = viewport;
  // The canvas follows the page at the device's pixel ratio (the window is high-DPI).
  SDL_SetWindowSize(window_->handle(), viewport.x, viewport.y);
  const glm::ivec2 drawable = window_->drawableSize();
  if (drawable.x > 0 && drawable.y > 0) input_->SetScreenSize(drawable.x, drawable.y);
}

void BrowserGame::Frame() {
  // The analytics worker's step: its requests are the page's fetches, answered between frames.
  const bool analyticsBusy = platform::AmplitudeClient::StepWorkers();
  if (ended_) {
    // After the run, the frames go on only for the analytics: batches still due, a last flush.
    if (!analyticsBusy) emscripten_cancel_main_loop();
    return;
  }
  try {
    FitViewport();
    window_->PumpEvents(handlers_);
    // A hidden page's game stands still until it shows again.
    if (window_->paused()) return;
    if (virtualClock_) {
      const double start = emscripten_get_now();
      const bool timing = options_.timedDraws > 0;
      const auto& time = session_->engine().time();
      while ((!timing || time.time < options_.captureAt) && session_->Step() &&
             emscripten_get_now() - start < kVirtualFrameBudgetMs) {
      }
      session_->FollowRider();
      if (timing && time.time >= options_.captureAt) {
        platform::TimeDraws(*renderer_, options_.timedDraws, time.time, window_->drawableSize());
        End();
        return;
      }
      const double drawStart = emscripten_get_now();
      renderer_->DrawFrame();
      drawMs_ += emscripten_get_now() - drawStart;
      ++draws_;
    } else {
      session_->Step();
    }
  } catch (const std::exception& e) {
    session_->StopOnError(e);
  }
  if (session_->Ended()) End();
}

void BrowserGame::End() {
  ended_ = true;
  const bool failed = session_->stoppedOnError();
  const int code = session_->Finish(0);
  if (!loadError_.empty())
    platform::page::ShowMessage(loadError_, true);
  else if (failed)
    platform::page::ShowMessage("The game stopped on an error; the browser's console says more.",
                                true);
  platform::log::Info("The run ended (exit code {})", code);
  if (draws_ > 0)
    platform::log::Info("Drew {} frames at {}x{}, {:.2f} ms each", draws_,
                        window_->drawableSize().x, window_->drawableSize().y,
                        drawMs_ / static_cast<double>(draws_));
}

void RunFrame() {
  if (gGame) gGame->Frame();
}

// A background job's worker: the game's page started this module with the job's arguments.
int RunBackgroundJob(int argc, char** argv) {
  const auto job =
      vantor::app::GeneratedLevelJob::Parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!job) {
    platform::log::Error("A background job with arguments it does not know");
    platform::EndBackgroundJob(2, "/nonexistent");
    return 2;
  }
  const int code = vantor::app::MakeGeneratedLevelMain(*job, std::cout, std::cerr);
  platform::EndBackgroundJob(code, job->dir);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::RunningAsBackgroundJob()) return RunBackgroundJob(argc, argv);
  QueryOptions query;
  try {
    query = vantor::app::ParseQueryOptions(platform::page::QueryString());
  } catch (const vantor::app::QueryOptionError& e) {
    platform::page::ShowMessage(e.what(), true);
    return 0;
  }
  // The save is read in from the browser's storage before the game starts.
  platform::page::MountPersistentStorage(kDataDirectory, [query](bool kept) {
    try {
      gGame = std::make_unique<BrowserGame>(query, kept);
    } catch (const std::exception& e) {
      platform::page::ShowMessage(std::string("The game could not start: ") + e.what(), true);
      return;
    }
    emscripten_set_main_loop(&RunFrame, 0, false);
  });
  return 0;
}
