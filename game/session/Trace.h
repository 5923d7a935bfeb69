#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/io/OutputFile.h"

namespace platform::input {
class InputModule;
}

namespace tarvo::Vantor::Gameplay {
class VantorPlayerEntity;
}

namespace vantor::app {

// Writes what happened in a run, one JSON object a line: {"frame", "time", "event", ...} with
// `time` the game time in seconds. Each line goes to the file at once, so a crash loses nothing
// written; the first line that cannot be written is kept as error() and nothing more is written.
//
// Events: sceneLoaded, sceneUnloaded (scene); levelCreated, levelStarted, levelDestroying,
// levelDestroyed (level); levelResulting, levelResulted (level, success); playerCompleted,
// playerFailed; timerCompleted (id); rocketCollected; stackedRocketCount (count); attackPhase
// (active); rocketLaunched (target: instance id of the target's scene object); rocketHit and
// obstacleDestroyed (type: the obstacle type's name); explosion (position [x, y, z]);
// panelOpened and panelClosed (name: the panel's class, "HomePanel"), also for the panels that
// do not report to the window, not for hiding and showing; consentCompleted; input
// (kind "down", "drag", "up" or "key"; pointer and position [x, y] in pixels, or key; once a
// level has started, lateral: the rider's sideways shift as the event arrives) for every event
// the input module accepted, when the engine has one when the trace is made.
// analytics (type, properties) for every analytics event the game logs.
class Trace {
 public:
  using LineSink = std::function<void(const std::string& line)>;
  // Throws platform::io::IoError naming the path when the file cannot be opened for writing.
  Trace(platform::Engine& engine, const std::filesystem::path& path);
  // Hands each line, without its line end, to `sink` instead of a file.
  Trace(platform::Engine& engine, LineSink sink);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void Write(const std::string& event);
  void Write(const std::string& event, nlohmann::json fields);
  // Closes the file; a failure to do so becomes error() too.
  void Close();
  // Why the trace is incomplete (the path and the reason), if it is.
  const std::optional<std::string>& error() const { return error_; }

 private:
  platform::Engine& engine_;
  platform::input::InputModule* input_ = nullptr;
  // The rider, once a level started it (asked for then, so the trace makes no player itself).
  platform::Ref<tarvo::Vantor::Gameplay::VantorPlayerEntity> rider_;
  void Subscribe();

  std::optional<platform::io::OutputStream> out_;
  LineSink sink_;
  std::optional<std::string> error_;
};

}  // namespace vantor::app
