#pragma once

#include <chrono>

namespace platform {

// Keeps a window's frames to at most a rate, on the wall clock: vsync alone does not cap a
// frame rate where the display has none (a virtual X server) or refreshes faster.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // `framesPerSecond` ≤ 0 does not wait at all.
  explicit FramePacer(int framesPerSecond);

  // Sleeps until the next frame is due. A frame that ran late moves the schedule on rather than
  // letting the next frames hurry to catch up.
  void Wait();
  // After a stretch without frames (a paused window): the next frame is due at once.
  void Restart() { started_ = false; }

  // When the next frame is due given the last due time, the time now and the period; the pure
  // rule Wait follows.
  static Clock::time_point NextDue(Clock::time_point due, Clock::time_point now,
                                   Clock::duration period);

 private:
  Clock::duration period_;
  Clock::time_point due_;
  bool started_ = false;
};

}  // namespace platform
