#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/time/Time.h"

namespace platform {

class Component;

// Deferred actions: after a number of frames, or after seconds of scaled or real time. A routine
// of a component is dropped when its owner is destroyed or its object deactivated, like a
// coroutine of that component; a routine of the engine itself runs whatever the objects do and
// is dropped when the engine ends.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time::State& time);
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // `owner` null: a routine of the engine.
  void AfterFrames(Component* owner, int frames, std::function<void()> action);
  void AfterSeconds(Component* owner, double seconds, std::function<void()> action, bool realTime);
  void Stop(Component& owner);
  // Runs the routines that are due, in the order they were added.
  void Run();
  std::size_t count() const { return routines_.size(); }

 private:
  struct Routine {
    Ref<Component> owner;
    bool owned;             // false: the engine's, runs without an owner
    std::int64_t dueFrame;  // run once the frame counter reaches it (frames), or
    double dueTime;         // once the clock reaches it (seconds)
    bool bySeconds;
    bool realTime;
    std::function<void()> action;
  };

  // Both lists start with room for kReserved routines, so scheduling and running up to that many
  // in a frame allocates nothing beyond the actions' own captures.
  static constexpr std::size_t kReserved = 64;

  const Time::State& time_;
  std::vector<Routine> routines_;
  std::vector<Routine> due_;
};

}  // namespace platform
