#pragma once

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"

namespace vantor::app {

// Writes what happened in a run, one JSON object a line: {"frame", "time", "event", ...} with
// `time` the game time in seconds. Each line is flushed so a crash loses nothing written.
class Trace {
 public:
  Trace(platform::Engine& engine, const std::string& path);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void Write(const std::string& event, nlohmann::json fields = nlohmann::json::object());

 private:
  platform::Engine& engine_;
  std::ofstream out_;
};

}  // namespace vantor::app
