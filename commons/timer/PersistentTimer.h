#pragma once

#include <functional>
#include <memory>
#include <string>

#include "commons/timer/CountdownTimer.h"
#include "commons/timer/SerializableDateTime.h"

namespace tarvo::Commons::Utility {

// Whole-seconds callback: the timer's id and the remaining whole seconds.
using WholeSecondsCallback = std::function<void(const std::string& id, float wholeSeconds)>;

// A real-time countdown that can outlive the process: it records UTC moments from the wall
// clock, its owner stores it (through the save callback), and after a restart the owner rebuilds
// it, reconnects its callbacks and registers it as restoring, which takes off the time spent
// away.
class PersistentTimer final : public CountdownTimer {
 public:
  using SaveCallback = std::function<void(PersistentTimer& timer)>;

  // Everything a stored timer needs to come back; callbacks are reconnected after the restore.
  struct State {
    std::string id;
    float duration = 0.0f;   // seconds of real time
    float remaining = 0.0f;  // seconds of real time
    CountdownScope scope = CountdownScope::Level;
    bool obsolete = false;
    SerializableDateTime start;
    SerializableDateTime pause;
    int remainingWholeSecs = 0;
  };

  PersistentTimer(std::string id, float duration, CountdownScope scope, bool obsolete,
                  TimerCallback callback, ProgressCallback percentCallback = {},
                  WholeSecondsCallback secondCallback = {}, TimerCallback onFaulplayDetection = {});

  // A timer brought back from its stored state, with no callbacks yet.
  static std::shared_ptr<PersistentTimer> FromState(const State& state);
  State GetState() const;

  int RemainingWholeSecs() const { return remainingWholeSecs; }
  const WholeSecondsCallback& SecondCallback() const { return secondCallback; }
  // The UTC moment of the first registration.
  const SerializableDateTime& Start() const { return start; }
  // The UTC moment of the last save.
  const SerializableDateTime& Pause() const { return pause; }

  // Not restoring: records `start`. Restoring: a saved pause later than now (the device clock
  // was set back) makes the timer obsolete and is reported through the foul-play callback; in
  // every case the seconds from the pause to now come off `remaining` (a negative span adds
  // time).
  void SetConditions(bool isRestoring = false);
  // Records `pause` as now and hands the timer to the save callback.
  void Save();
  void SetWholeSecs(int wholeSecs) { remainingWholeSecs = wholeSecs; }
  // Replaces the four callbacks of a restored timer; returns its id.
  const std::string& Reconnect(TimerCallback callback, ProgressCallback percentCallback,
                               WholeSecondsCallback secondCallback,
                               TimerCallback onFaulplayDetection);
  void SetOnSave(SaveCallback onSave) { this->onSave = std::move(onSave); }

 private:
  WholeSecondsCallback secondCallback;
  TimerCallback onFaulplayDetected;
  SaveCallback onSave;
  SerializableDateTime start;
  SerializableDateTime pause;
  int remainingWholeSecs;
};

}  // namespace tarvo::Commons::Utility
