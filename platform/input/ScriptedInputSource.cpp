#include "platform/input/ScriptedInputSource.h"

#include <utility>

#include "platform/input/InputScript.h"

namespace platform::input {
namespace {
// Game time is a sum of frame steps; an event due at 0.5 s must not slip a frame because 30
// steps of 1/60 s add up to a hair less.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

ScriptedInputSource::ScriptedInputSource(std::vector<InputEvent> events, bool touch)
    : events_(std::move(events)), touch_(touch) {}

std::unique_ptr<ScriptedInputSource> ScriptedInputSource::FromFile(
    const std::filesystem::path& path, bool touch) {
  return std::make_unique<ScriptedInputSource>(ReadInputScript(path), touch);
}

void ScriptedInputSource::Poll(double gameTime, std::vector<InputEvent>& out) {
  while (next_ < events_.size() && events_[next_].time <= gameTime + kTimeTolerance)
    out.push_back(events_[next_++]);
}

}  // namespace platform::input
