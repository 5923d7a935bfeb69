#pragma once

#include <memory>
#include <string>

#include "commons/timer/CountdownTimer.h"

namespace tarvo::Commons::Utility {

// A reusable one-shot time-out on scaled time, run by the timer service. Set starts (or
// restarts) it; when it runs out before Reset, onTimeOut gets the label given to Set.
class TimeoutHandler {
 public:
  // `operationTimeoutDelay` in seconds of scaled time.
  TimeoutHandler(float operationTimeoutDelay, TimerCallback onTimeOut);
  // A pending time-out is cancelled, so it never calls back into a destroyed handler.
  ~TimeoutHandler();
  TimeoutHandler(const TimeoutHandler&) = delete;
  TimeoutHandler& operator=(const TimeoutHandler&) = delete;

  // Arms the time-out for the full delay and registers it with the service. While an earlier
  // registration may still be listed (running, or cancelled by a Reset in this frame), that
  // timer is left cancelled and a fresh one with the same id takes over, so no time-out is ever
  // counted down twice a frame. Throws std::logic_error when no timer service is loaded.
  void Set(const std::string& id = "");
  // Clears the time-out flag and cancels the pending timer.
  void Reset();

  bool HasTimedOut() const { return hasTimedout; }

 private:
  void OnTimeout(const std::string& s);

  std::shared_ptr<CountdownTimer> MakeTimer(const std::string& id);

  std::shared_ptr<CountdownTimer> timeoutTimer;
  bool listed = false;  // registered and not yet completed
  float operationTimeoutDelay;
  bool hasTimedout = false;
  std::string expectedID;
  std::string expectedTimeoutID;
  TimerCallback onTimeOut;
};

}  // namespace tarvo::Commons::Utility
