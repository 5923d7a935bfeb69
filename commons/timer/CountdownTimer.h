#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "commons/timer/CountdownScope.h"

namespace tarvo::Commons::Utility {

// Completion callback: the timer's id.
using TimerCallback = std::function<void(const std::string& id)>;
// Progress callback: the timer's id and the progress 0..1.
using ProgressCallback = std::function<void(const std::string& id, float progress)>;

// One countdown, shared between its owner and the timer service (std::shared_ptr). The service
// counts `remaining` down; an obsolete timer is dropped at its list's next tick.
class CountdownTimer {
 public:
  // Seconds in `duration`; `remaining` starts at `duration`.
  CountdownTimer(std::string id, float duration, CountdownScope scope, bool obsolete,
                 TimerCallback callback, ProgressCallback percentCallback = {});
  virtual ~CountdownTimer() = default;
  CountdownTimer(const CountdownTimer&) = delete;
  CountdownTimer& operator=(const CountdownTimer&) = delete;

  const std::string& Id() const { return id; }
  // Seconds, on the time base of the list the timer is registered in (scaled or real time).
  float Duration() const { return duration; }
  void SetDuration(float seconds) { duration = seconds; }
  float Remaining() const { return remaining; }
  void SetRemaining(float seconds) { remaining = seconds; }
  CountdownScope Scope() const { return scope; }
  bool Obsolete() const { return obsolete; }
  void SetObsolete(bool value) {
    if (value) ++obsoleteMarks;
    obsolete = value;
  }
  const TimerCallback& Callback() const { return callback; }
  const ProgressCallback& PercentCallback() const { return percentCallback; }

  // Re-arms the timer: not obsolete, the whole duration remaining.
  void Reset();

  // Whether this is a PersistentTimer (saves the service a dynamic_cast per tick).
  bool IsPersistent() const { return isPersistent; }

  // Counts every time any timer was marked obsolete, so the service can tell that nothing was
  // marked during a tick without reading every timer again. Main thread only.
  static std::uint64_t ObsoleteMarks() { return obsoleteMarks; }

 protected:
  struct PersistentTag {};
  CountdownTimer(PersistentTag, std::string id, float duration, CountdownScope scope, bool obsolete,
                 TimerCallback callback, ProgressCallback percentCallback);

  std::string id;
  TimerCallback callback;
  ProgressCallback percentCallback;
  float duration;
  float remaining;
  CountdownScope scope;
  bool obsolete;

 private:
  friend class TimerUtility;

  static inline std::uint64_t obsoleteMarks = 0;
  bool isPersistent = false;
  // Made by the service for one registration and handed to no one, so the service may reuse it.
  bool serviceOwned = false;
};

}  // namespace tarvo::Commons::Utility
