/*
 * Spaces frames by sleeping until due times one period apart; the first Wait after construction or
 * Restart only sets the starting point.
 */
#include "platform/app/FramePacer.h"

#include <thread>

namespace platform {

FramePacer::FramePacer(int framesPerSecond)
    : period_(framesPerSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(1.0 / framesPerSecond))
                                  : Clock::duration::zero()) {}

FramePacer::Clock::time_point FramePacer::NextDue(Clock::time_point due, Clock::time_point now,
                                                  Clock::duration period) {
  // With a period of 16 and due at 100: at 120 the result is 116, already past, so Wait does not
  // sleep; at 140 it is 140.
  const Clock::time_point next = due + period;
  // More than a whole frame behind: start the schedule afresh from now.
  return next + period < now ? now : next;
}

void FramePacer::Wait() {
  if (period_ == Clock::duration::zero()) return;
  const Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    due_ = now;
    return;
  }
  due_ = NextDue(due_, now, period_);
  if (due_ > now) std::this_thread::sleep_until(due_);
}

}  // namespace platform
