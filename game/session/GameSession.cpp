#include "game/session/GameSession.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>

#include "commons/data/Persistence.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/LevelTally.h"
#include "game/checks/GeneratedLevelSupply.h"
#include "game/data/LevelSeed.h"
#include "game/init/GameInitializer.h"
#include "game/init/GameSystems.h"
#include "game/session/Trace.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioModule.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/UiOverlay.h"

namespace vantor::app {
namespace {

using tarvo::Commons::Data::Persistence;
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

std::unique_ptr<platform::Clock> RegisteredClock(std::unique_ptr<platform::Clock> clock) {
  // The engine's content is loaded by type name: every type is known before the engine exists.
  tarvo::Vantor::Init::RegisterAllTypes();
  return clock;
}

}  // namespace

GameSession::GameSession(const RunOptions& options, std::unique_ptr<platform::Clock> clock,
                         bool virtualCalendar)
    : options_(options),
      runCalendar_(kRunCalendarStart),
      engine_(RegisteredClock(std::move(clock))),
      // The home panel's start button, and with advance the result panels' buttons, tapped as a
      // finger would. The autopilot presses start, and a run of several levels starts and goes
      // on after each result.
      buttons_(options.startLevel || options.autoplay || options.levels.has_value(),
               options.advance || options.levels.has_value()) {
  if (virtualCalendar) runCalendarInPlace_.emplace(runCalendar_);
  resources_ = &tarvo::Vantor::Init::AddGameModules(engine_, options_.contentRoot);
  if (options_.levelProgram) AddGeneratedLevels(virtualCalendar);
}

void GameSession::AddGeneratedLevels(bool virtualClock) {
  GeneratedLevelSupplyOptions supply;
  supply.program = *options_.levelProgram;
  supply.contentRoot = options_.contentRoot;
  supply.dataDir = platform::Application::PersistentDataPath();
  // A run on the virtual clock makes its player's seed from its own, so it repeats.
  supply.freshSeed = virtualClock ? options_.seed.value_or(kHeadlessSeed)
                                  : tarvo::Vantor::Data::LevelSeed::Random();
  supply.waitWhenDue = virtualClock;
  engine_.AddModule<GeneratedLevelSupply>(std::move(supply));
}

GameSession::~GameSession() {
  LevelEvents::OnLevelResulted.UnsubscribeAll(this);
  // The systems hold on to the engine's scene manager; they go before it does.
  tarvo::Vantor::Init::GameSystems::ResetAll();
  Persistence::SetPlayerTemplateCheck({});
}

platform::RenderModule& GameSession::AddRenderer(std::unique_ptr<platform::GlContext> context) {
  renderer_ = &engine_.AddModule<platform::RenderModule>(engine_, std::move(context));
  renderer_->shadowSurfaces = platform::PhysicsShadowSurface();
  platform::ui::AddUiOverlay(engine_);
  return *renderer_;
}

platform::input::InputModule& GameSession::AddInput(
    std::unique_ptr<platform::input::InputSource> device) {
  if (options_.script)
    input_ = &platform::input::AddInput(engine_, buttons_.Wrap(ScriptSource(*options_.script)));
  else if (options_.autoplay)
    input_ = &platform::input::AddInput(engine_, buttons_.Wrap(std::make_unique<Autopilot>()));
  else if (device)
    input_ = &platform::input::AddInput(engine_, buttons_.Wrap(std::move(device)));
  else
    input_ = &platform::input::AddInput(
        engine_, buttons_.Wrap(std::make_unique<platform::input::NullInputSource>()));
  if (options_.screenSize)
    input_->SetScreenSize(options_.screenSize->first, options_.screenSize->second);
  return *input_;
}

void GameSession::Start() {
  if (options_.recordPath && input_ != nullptr) {
    std::unique_ptr<platform::input::ScriptRecorder> recorder;
    try {
      recorder = std::make_unique<platform::input::ScriptRecorder>(*options_.recordPath);
    } catch (const platform::io::IoError& e) {
      throw platform::io::IoError(std::string("no input recording can be written: ") + e.what());
    }
    recorder_ = recorder.get();
    input_->SetRecorder(std::move(recorder));
    const glm::ivec2 screen = input_->screenSize();
    platform::log::Info("Recording the input to {} ({}x{} screen)", options_.recordPath->string(),
                        screen.x, screen.y);
  }
  if (options_.seed)
    tarvo::Commons::Utility::MathUtility::Seed(*options_.seed);
  else if (options_.headless || options_.recordPath)
    tarvo::Commons::Utility::MathUtility::Seed(kHeadlessSeed);
  // The saved player template name must name one of this content's templates.
  Persistence::SetPlayerTemplateCheck([resources = resources_](const std::string& name) {
    return resources->TemplateExists(name);
  });
  try {
    if (options_.traceSink)
      trace_ = std::make_unique<Trace>(engine_, options_.traceSink);
    else if (options_.tracePath)
      trace_ = std::make_unique<Trace>(engine_, *options_.tracePath);
  } catch (const platform::io::IoError& e) {
    throw platform::io::IoError(std::string("no trace can be written: ") + e.what());
  }
  engine_.sceneManager().sceneLoadFailed.Subscribe(
      &engine_, [this](const std::string& scene, const std::string& error) {
        platform::log::Error("Stopping: scene '{}' could not be loaded: {}", scene, error);
        exitCode_ = kExitSceneLoadFailed;
        stoppedOnError_ = true;
        platform::Application::Quit(kExitSceneLoadFailed);
      });
  LevelEvents::OnLevelResulted.Subscribe(this, [this](int, bool) { progressed_ = true; });
  if (options_.levels)
    tally_ = std::make_unique<LevelTally>(engine_.sceneManager(), *options_.levels, std::cout);

  engine_.sceneManager().LoadSceneAsync("Init");
  endTime_ = options_.seconds;
  if (options_.capturePath) endTime_ = options_.captureAt;
  if (options_.levels && !options_.seconds && !options_.frames)
    endTime_ = kSecondsPerLevel * std::max(1, *options_.levels);
}

bool GameSession::Ended() {
  if (stoppedOnError_ || levelsDone_ || platform::Application::QuitRequested()) return true;
  if (options_.frames && engine_.time().frameCount >= *options_.frames) return true;
  return endTime_ && engine_.time().time >= *endTime_;
}

bool GameSession::Step() {
  const auto started = std::chrono::steady_clock::now();
  const bool more = StepFrame();
  steppingSeconds_ +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return more;
}

bool GameSession::StepFrame() {
  if (Ended()) return false;
  FollowRider();
  engine_.RunFrame();
  // An output that cannot be written ends the run rather than leaving it to look complete.
  if (trace_ && trace_->error()) {
    platform::log::Error("Stopping: the trace cannot be written: {}", *trace_->error());
    traceFailureTold_ = true;
    exitCode_ = kExitError;
    stoppedOnError_ = true;
    return false;
  }
  if (tally_ && tally_->done()) {
    levelsDone_ = true;
    return false;
  }
  buttons_.AfterFrame(engine_);
  if (options_.pauseEvery && engine_.time().frameCount % *options_.pauseEvery == 0) {
    SendPause(true);
    SendPause(false);
  }
  return !Ended();
}

bool GameSession::recordingFailed() const {
  return recorder_ != nullptr && recorder_->failed();
}

void GameSession::FollowRider() {
  if (renderer_ != nullptr)
    if (auto* rider = FindRiderBody()) renderer_->cameraBody = rider;
}

void GameSession::StopOnError(const std::exception& error) {
  platform::log::Error("Stopping on an error: {}", error.what());
  exitCode_ = kExitError;
  stoppedOnError_ = true;
}

void GameSession::SendPause(bool paused) {
  if (trace_) trace_->Write("applicationPause", {{"paused", paused}});
  platform::Application::OnPause.Raise(paused);
  engine_.SendApplicationPause(paused);
}

void GameSession::SendFocus(bool focused) {
  if (trace_) trace_->Write("applicationFocus", {{"focused", focused}});
  platform::Application::OnFocus.Raise(focused);
  engine_.SendApplicationFocus(focused);
}

int GameSession::Finish(int exitCode) {
  exitCode = std::max(exitCode, exitCode_);
  // The simulation's speed on the virtual clock, read by the browser build's benchmark.
  if (options_.headless)
    platform::log::Info("Stepped {} frames, {:.2f} s of game time, in {:.1f} ms",
                        engine_.time().frameCount, engine_.time().time, steppingSeconds_ * 1000.0);
  if (tally_ && !tally_->allCompleted()) {
    if (!tally_->done())
      platform::log::Error("Stopping with {} of {} levels played", tally_->played(),
                           *options_.levels);
    if (exitCode == 0) exitCode = kExitLevelsNotCompleted;
  }
  // Like a phone backgrounding the app: the pause notification saves progress. A run that broke
  // off on an error before any result has none to keep, and its save file stays as it was.
  if (stoppedOnError_ && !progressed_)
    platform::log::Info("No level had a result: the save file is left as it was");
  else
    SendPause(true);
  if (const auto* store = Persistence::Existing();
      store != nullptr && store->LastSaveError().has_value()) {
    saveFailed_ = true;
    platform::log::Error("Progress was not saved to {}: {}", store->FilePath().string(),
                         *store->LastSaveError());
    // A windowed game has already said so in its log; a headless run tells its caller.
    if (options_.headless && !options_.noDisplay && exitCode == 0) exitCode = kExitSaveFailed;
  }
  if (recorder_ != nullptr) {
    recorder_->Close();
    if (recorder_->failed()) {
      // A replay of it would play another session.
      platform::log::Error("The input recording {} is incomplete: {}",
                           options_.recordPath->string(), *recorder_->error());
      if (exitCode == 0) exitCode = kExitError;
    }
  }
  if (trace_) {
    trace_->Close();
    if (trace_->error() && !traceFailureTold_)
      platform::log::Error("The trace is incomplete: {}", *trace_->error());
    if (trace_->error() && exitCode == 0) exitCode = kExitError;
  }
  if (auto* audio = engine_.GetModule<platform::AudioModule>())
    if (const auto error = audio->CloseOutput()) {
      platform::log::Error("The sound file is incomplete: {}", *error);
      if (exitCode == 0) exitCode = kExitError;
    }
  LevelEvents::OnLevelResulted.UnsubscribeAll(this);
  // The systems hold on to the engine's scene manager; they go before it does.
  tarvo::Vantor::Init::GameSystems::ResetAll();
  Persistence::SetPlayerTemplateCheck({});
  if (platform::Application::QuitRequested())
    exitCode = std::max(exitCode, platform::Application::ExitCode());
  return exitCode;
}

}  // namespace vantor::app
