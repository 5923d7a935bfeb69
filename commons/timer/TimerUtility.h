#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commons/timer/CountdownScope.h"
#include "commons/timer/CountdownTimer.h"
#include "commons/timer/PersistentTimer.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace tarvo::Commons::Utility {

// The game's countdown service, placed once in a scene loaded at start-up. Every frame it counts
// down three lists: scaled timers (frame step, follows the time scale), real-time timers, and
// persistent timers (real time, and they survive restarts through the wall clock). Timers of one
// list that complete on the same frame call back in reverse order of registration; a callback
// runs after its timer has left the list, so it may re-arm and register the same timer again.
class TimerUtility : public platform::Component {
 public:
  using TimerList = std::vector<std::shared_ptr<CountdownTimer>>;

  // Progress callbacks of unfinished timers run only on frames whose counter is a multiple of
  // this (the final one always runs). At least 1.
  int tickPeriod = 1;

  // The loaded service, found among the loaded scenes on first use and cached; never created.
  // nullptr when no TimerUtility is loaded.
  static TimerUtility* Instance();

  // Raised with a timer's id just before its completion callback (traces and diagnostics).
  static inline platform::Event<const std::string&> OnTimerCompleted;

  static void Reflect(platform::content::TypeBuilder<TimerUtility>& b);

  // A new timer on scaled time; returns its fresh id, valid until the timer leaves its list (copy
  // it to keep it). `duration` in seconds.
  const std::string& RegisterTimer(float duration, CountdownScope scope, TimerCallback callback,
                                   ProgressCallback percentCallback = {});
  // Appends `timer` as it is to the scaled list (no re-arming, no check for an earlier
  // registration); returns its id. Throws std::invalid_argument for a null timer.
  std::string RegisterTimer(const std::shared_ptr<CountdownTimer>& timer);
  // A new timer on real time (seconds, not scaled, not paused with the game); returns its
  // fresh id, valid until the timer leaves its list (copy it to keep it).
  const std::string& RegisterScaleIndependentTimer(float duration, CountdownScope scope,
                                                   TimerCallback callback,
                                                   ProgressCallback percentCallback = {});
  // Makes the timer live and sets its conditions (see PersistentTimer::SetConditions); returns
  // its id, or empty text for a null timer.
  std::string RegisterPersistentTimer(const std::shared_ptr<PersistentTimer>& timer,
                                      bool restore = false);

  // Marks the first timer with this id (scaled, then real, then persistent list) obsolete; it is
  // dropped at its list's next tick and never completes.
  void CancelTimer(const std::string& id);
  void CancelTimer(const std::shared_ptr<CountdownTimer>& timer);

  void OnLevelStarted();
  void OnLevelRestarted();
  // Drops every Level-scope timer of the scaled and real lists at once, without callbacks.
  void OnLevelFinished(bool win);
  // Freezes or thaws Level-scope timers.
  void OnLevelPaused(bool paused, bool tutorial);

  // Seconds of scaled time while a level ran since it last started.
  float RunDuration() const { return runDuration; }
  // Seconds of scaled time since the service was created.
  float SessionDuration() const { return sessionDuration; }
  // Seconds of scaled time since the service was enabled, or since set.
  float BetweenSaveDuration() const { return betweenSaveDuration; }
  void SetBetweenSaveDuration(float seconds) { betweenSaveDuration = seconds; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Tick(TimerList& list, float dt);
  // The timer's progress and whole-seconds calls of this tick; false when a callback took the
  // timer off the list.
  bool Report(TimerList& list, CountdownTimer& timer, bool progressFrame);
  void DropLevelTimers(TimerList& list);
  // A timer of the service's own for one registration: a spare one when there is one.
  std::shared_ptr<CountdownTimer> MakeTimer(float duration, CountdownScope scope,
                                            TimerCallback callback,
                                            ProgressCallback percentCallback);
  // Keeps a completed timer of the service's own for a later registration.
  void Recycle(std::shared_ptr<CountdownTimer>& timer);
  void SavePersistentTimers();

  static inline platform::Ref<TimerUtility> instance;
  static inline std::mutex SyncLock;

  float scaledDeltaTime = 0.0f;
  float realDeltaTime = 0.0f;
  // Kept as a double: a float would lose milliseconds after a few hours of play.
  double realTime = 0.0;
  bool levelPaused = false;
  bool levelOn = false;
  TimerList scaledTimers;
  TimerList realTimers;
  TimerList persistentTimers;
  // Reused every tick so that a frame without completions allocates nothing.
  TimerList callbacks;
  // The list being walked, and the walk's position in it while a timer's callback runs.
  TimerList* tickingList = nullptr;
  std::size_t tickingIndex = 0;
  TimerList droppedDuringTick;
  // Timers of the service's own that completed, with room kept in their ids, so registering a
  // timer during play allocates nothing while spares last.
  TimerList spareTimers;
  static constexpr std::size_t kSpareTimers = 16;
  static constexpr std::size_t kTimersMadeAhead = 4;
  // Room in each list before any timer is registered.
  static constexpr std::size_t kReservedTimers = 32;
  float runDuration = 0.0f;
  float sessionDuration = 0.0f;
  float betweenSaveDuration = 0.0f;
  // Set once the persistent timers were saved on disable, so that destruction, which disables
  // first, does not save them twice.
  bool persistentTimersSaved = false;
};

// Registers the service component and CountdownScope with the content type registry.
void RegisterTimerTypes();

}  // namespace tarvo::Commons::Utility
