#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commons/timer/TimerUtility.h"
#include "commons/utility/WallClock.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace tarvo::Commons::Utility::testing {

// An engine on its virtual clock (1/60 s a frame) with the timer service in a scene, a hand-set
// wall clock, and a log of what the callbacks saw.
class TimerTestWorld {
 public:
  struct Event {
    std::string what;  // "done", "progress", "seconds", "foul"
    std::string label;
    float value = 0.0f;
    std::int64_t frame = 0;
  };
  // Declared before the engine: the service still saves and calls back while the engine goes.
  std::vector<Event> events;
  ManualWallClock wallClock{DateTime::FromCivil(2024, 5, 1, 12, 0, 0, DateTimeKind::Utc)};
  ScopedWallClock useWallClock{wallClock};

  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Init");
  platform::GameObject& serviceObject = engine.CreateGameObject("Timers", &scene);
  TimerUtility& timers = serviceObject.AddComponent<TimerUtility>();

  // Callbacks that record under a label (ids are random, labels are not).
  TimerCallback Done(const std::string& label) {
    return [this, label](const std::string&) { Record("done", label, 0.0f); };
  }
  ProgressCallback Progress(const std::string& label) {
    return [this, label](const std::string&, float p) { Record("progress", label, p); };
  }
  WholeSecondsCallback Seconds(const std::string& label) {
    return [this, label](const std::string&, float s) { Record("seconds", label, s); };
  }
  TimerCallback Foul(const std::string& label) {
    return [this, label](const std::string&) { Record("foul", label, 0.0f); };
  }

  void Record(const std::string& what, const std::string& label, float value) {
    events.push_back({what, label, value, platform::Time::FrameCount()});
  }

  // Events of one kind, optionally of one label.
  std::vector<Event> Of(const std::string& what, const std::string& label = "") const {
    std::vector<Event> out;
    for (const auto& e : events)
      if (e.what == what && (label.empty() || e.label == label)) out.push_back(e);
    return out;
  }
  std::vector<std::string> DoneLabels() const {
    std::vector<std::string> out;
    for (const auto& e : Of("done"))
      out.push_back(e.label);
    return out;
  }
  // The frame a label completed on, or -1.
  std::int64_t DoneFrame(const std::string& label) const {
    const auto done = Of("done", label);
    return done.empty() ? -1 : done.front().frame;
  }

  // Runs frames until `label` completes or `maxFrames` ran; returns the frame or -1.
  std::int64_t RunUntilDone(const std::string& label, int maxFrames) {
    for (int i = 0; i < maxFrames && DoneFrame(label) < 0; ++i)
      engine.RunFrame();
    return DoneFrame(label);
  }
};

}  // namespace tarvo::Commons::Utility::testing
