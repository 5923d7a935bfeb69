/*
 * Lets a countdown survive a restart by pairing its remaining seconds with wall-clock moments.
 * Save stamps the pause and passes the timer to its owner, who can store GetState. Later FromState
 * rebuilds the timer, Reconnect supplies the callbacks and SetConditions(true) charges the time
 * away. Reconnect has to come before SetConditions, or a foul-play report finds no callback.
 */
#include "commons/timer/PersistentTimer.h"

#include <cmath>
#include <utility>

#include "commons/utility/WallClock.h"

namespace tarvo::Commons::Utility {

PersistentTimer::PersistentTimer(std::string id, float duration, CountdownScope scope,
                                 bool obsolete, TimerCallback callback,
                                 ProgressCallback percentCallback,
                                 WholeSecondsCallback secondCallback,
                                 TimerCallback onFaulplayDetection)
    : CountdownTimer(PersistentTag{}, std::move(id), duration, scope, obsolete, std::move(callback),
                     std::move(percentCallback)),
      secondCallback(std::move(secondCallback)),
      onFaulplayDetected(std::move(onFaulplayDetection)),
      remainingWholeSecs(static_cast<int>(std::ceil(duration))) {}

std::shared_ptr<PersistentTimer> PersistentTimer::FromState(const State& state) {
  auto timer = std::make_shared<PersistentTimer>(state.id, state.duration, state.scope,
                                                 state.obsolete, TimerCallback{});
  // The constructor set the remaining time to the full duration and derived the whole seconds from
  // it, so the stored values must overwrite both.
  timer->remaining = state.remaining;
  timer->start = state.start;
  timer->pause = state.pause;
  timer->remainingWholeSecs = state.remainingWholeSecs;
  return timer;
}

PersistentTimer::State PersistentTimer::GetState() const {
  return State{id, duration, remaining, scope, obsolete, start, pause, remainingWholeSecs};
}

void PersistentTimer::SetConditions(bool isRestoring) {
  const DateTime now = WallClock::Current().UtcNow();
  if (!isRestoring) {
    start.SetValue(now);
    return;
  }
  const DateTime pausedAt = pause.Value();
  if (pausedAt > now) {
    SetObsolete(true);
    if (onFaulplayDetected) onFaulplayDetected(id);
  }
  remaining -= static_cast<float>(now.SecondsSince(pausedAt));
  // Rounds down, unlike the constructor: 10 seconds left and 3.5 away give 6.5, hence 6. There is
  // no clamp, so 5 left and 8 away give -3 for both values.
  remainingWholeSecs = static_cast<int>(std::floor(remaining));
}

void PersistentTimer::Save() {
  // Stamped before the callback, so a state taken inside it carries this pause and the next
  // restore measures from the right moment.
  pause.SetValue(WallClock::Current().UtcNow());
  if (onSave) onSave(*this);
}

// The save callback is not among those replaced; SetOnSave sets it separately.
const std::string& PersistentTimer::Reconnect(TimerCallback callback,
                                              ProgressCallback percentCallback,
                                              WholeSecondsCallback secondCallback,
                                              TimerCallback onFaulplayDetection) {
  this->callback = std::move(callback);
  this->percentCallback = std::move(percentCallback);
  this->secondCallback = std::move(secondCallback);
  onFaulplayDetected = std::move(onFaulplayDetection);
  return id;
}

}  // namespace tarvo::Commons::Utility
