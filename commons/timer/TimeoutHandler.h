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

  // Re-arms the timer and registers it with the service. Like any re-registration of one timer
  // object, a second Set while the timer is still listed leaves two entries counting it down:
  // after a Set without Reset, and also after a Reset in the same frame (Reset only marks the
  // entry, and re-arming revives it). Throws std::logic_error when no timer service is loaded.
  void Set(const std::string& id = "");
  // Clears the time-out flag and cancels the pending timer.
  void Reset();

  bool HasTimedOut() const { return hasTimedout; }

 private:
  void OnTimeout(const std::string& s);

  std::shared_ptr<CountdownTimer> timeoutTimer;
  float operationTimeoutDelay;
  bool hasTimedout = false;
  std::string expectedID;
  std::string expectedTimeoutID;
  TimerCallback onTimeOut;
};

}  // namespace tarvo::Commons::Utility
