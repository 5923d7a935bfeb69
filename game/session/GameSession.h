#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "commons/utility/WallClock.h"
#include "game/autoplay/PanelButtons.h"
#include "game/session/RunOptions.h"
#include "platform/core/Engine.h"

namespace platform {
class GlContext;
class RenderModule;
}  // namespace platform
namespace platform::content {
class Resources;
}
namespace platform::input {
class InputModule;
class InputSource;
class ScriptRecorder;
}  // namespace platform::input

namespace vantor::app {

class LevelTally;
class Trace;

// One run of the whole game, as every build plays it: the engine with the game's modules, the
// finger (a script, the autopilot, the device's pointers or nobody), the taps on the panels'
// buttons, the trace and the tally of levels. A build's loop owns the pacing and calls `Step`
// once a frame; whatever a frame does happens in the step. Made, then `AddRenderer` and
// `AddInput` as the build has them, then `Start`, then `Step` until it returns false, then
// `Finish`.
class GameSession {
 public:
  // Registers the game's types and builds the engine on `clock`. A run on the virtual clock
  // (`virtualCalendar`) dates its timers from a fixed moment, so the same run writes the same
  // trace.
  GameSession(const RunOptions& options, std::unique_ptr<platform::Clock> clock,
              bool virtualCalendar);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  platform::Engine& engine() { return engine_; }
  // Draws the game and its UI through `context`; the camera follows the rider. Added after the
  // physics world, so bodies are drawn at interpolated poses.
  platform::RenderModule& AddRenderer(std::unique_ptr<platform::GlContext> context);
  // The finger: the options' script or autopilot, else `device` (the window's or page's
  // pointers), else nobody; wrapped in the panel taps. A bad script throws an error that names
  // the file, line and field, before anything is loaded.
  platform::input::InputModule& AddInput(std::unique_ptr<platform::input::InputSource> device);
  // Seeds the random source, opens the trace and the recording, and loads the initial scene. A
  // trace or recording that cannot be opened throws platform::io::IoError naming the file,
  // before anything is loaded.
  void Start();

  // Whether the run is over: quit, its frames or game time used up, its levels played, or
  // stopped on an error (a trace that cannot be written is one).
  bool Ended();
  // One frame of the game and what follows it (panel taps, the periodic pause). Returns
  // !Ended(). An error thrown by the game passes through; hand it to `StopOnError`.
  bool Step();
  // Wall time spent in Step so far: the simulation's cost apart from drawing and waiting.
  double steppingSeconds() const { return steppingSeconds_; }
  void StopOnError(const std::exception& error);
  // Points the renderer's camera at the rider's body, so it draws the rider's interpolation.
  void FollowRider();

  // The app's pause and focus notifications, written to the trace first. A pause saves.
  void SendPause(bool paused);
  void SendFocus(bool focused);

  bool stoppedOnError() const { return stoppedOnError_; }
  // The way out: reports unplayed levels, saves progress as a backgrounded app does (unless the
  // run broke off on an error before any result) and ends the game's systems. `exitCode` is the
  // build's own code so far (0 for none); returns the run's.
  int Finish(int exitCode);
  // Whether the last save failed (the progress is not in storage); logged by Finish.
  bool saveFailed() const { return saveFailed_; }
  // Whether the recording misses events: a write failed (logged when it happened); Finish then
  // fails the run.
  bool recordingFailed() const;

 private:
  bool StepFrame();
  // The levels after the list, made by the options' program from the player's seed.
  void AddGeneratedLevels(bool virtualClock);

  RunOptions options_;
  tarvo::Commons::Utility::RunWallClock runCalendar_;
  std::optional<tarvo::Commons::Utility::ScopedWallClock> runCalendarInPlace_;
  platform::Engine engine_;
  platform::content::Resources* resources_ = nullptr;
  platform::RenderModule* renderer_ = nullptr;
  platform::input::InputModule* input_ = nullptr;
  platform::input::ScriptRecorder* recorder_ = nullptr;
  PanelButtons buttons_;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<LevelTally> tally_;
  std::optional<double> endTime_;
  double steppingSeconds_ = 0.0;
  int exitCode_ = 0;
  bool stoppedOnError_ = false;
  bool progressed_ = false;
  bool levelsDone_ = false;
  bool saveFailed_ = false;
  bool traceFailureTold_ = false;
};

}  // namespace vantor::app
