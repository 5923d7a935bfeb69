/*
 * Counts down registered timers once per frame and calls back as they progress and finish. Update
 * measures the frame's step and hands each list to Tick, which walks it, reports progress through
 * Report, collects finished timers in the shared callbacks list and removes obsolete ones before a
 * completion callback runs. Callbacks may register timers, cancel them or finish the level in
 * mid-walk; tickingList, tickingIndex and droppedDuringTick keep the walk valid then. Finished
 * timers made by MakeTimer return to spareTimers through Recycle.
 */
#include "commons/timer/TimerUtility.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "commons/utility/TVUtility.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/time/Time.h"

namespace tarvo::Commons::Utility {

// The cache is read again under the lock because another thread may have filled it meanwhile. A
// failed search leaves it empty, so the next call searches again.
TimerUtility* TimerUtility::Instance() {
  if (TimerUtility* cached = instance.Get()) return cached;
  std::lock_guard<std::mutex> lock(SyncLock);
  if (TimerUtility* cached = instance.Get()) return cached;
  platform::Engine* engine = platform::Engine::TryCurrent();
  if (engine == nullptr) return nullptr;
  instance = engine->FindObjectOfType<TimerUtility>();
  return instance.Get();
}

void TimerUtility::Reflect(platform::content::TypeBuilder<TimerUtility>& b) {
  b.Field("tickPeriod", &TimerUtility::tickPeriod);
}

void TimerUtility::Awake() {
  if (tickPeriod < 1)
    throw std::invalid_argument("TimerUtility.tickPeriod: must be at least 1, is " +
                                std::to_string(tickPeriod));
  scaledDeltaTime = 0.0f;
  realDeltaTime = 0.0f;
  realTime = platform::Time::RealtimeSinceStartup();
  sessionDuration = 0.0f;
  betweenSaveDuration = 0.0f;
  for (TimerList* list :
       {&scaledTimers, &realTimers, &persistentTimers, &callbacks, &droppedDuringTick})
    list->reserve(kReservedTimers);
  spareTimers.reserve(kSpareTimers);
  while (spareTimers.size() < kTimersMadeAhead) {
    auto timer = std::make_shared<CountdownTimer>(std::string(), 0.0f, CountdownScope::Game, true,
                                                  TimerCallback{});
    timer->serviceOwned = true;
    timer->id.reserve(TVUtility::kIdCapacity);
    spareTimers.push_back(std::move(timer));
  }
}

void TimerUtility::Update() {
  scaledDeltaTime = platform::Time::DeltaTime();
  realDeltaTime = static_cast<float>(platform::Time::RealtimeSinceStartup() - realTime);
  realTime = platform::Time::RealtimeSinceStartup();

  // The lists tick in this order within one frame, so a real-time timer registered from a scaled
  // timer's callback already loses this frame's real step.
  if (!scaledTimers.empty()) Tick(scaledTimers, scaledDeltaTime);
  if (!realTimers.empty()) Tick(realTimers, realDeltaTime);
  if (!persistentTimers.empty()) Tick(persistentTimers, realDeltaTime);

  // Added after the ticks: when a callback finishes the level, this frame's step no longer counts
  // towards runDuration.
  if (levelOn) runDuration += scaledDeltaTime;
  sessionDuration += scaledDeltaTime;
  betweenSaveDuration += scaledDeltaTime;
}

void TimerUtility::Tick(TimerList& list, float dt) {
  // A value below 1 written past Awake's check counts as 1 rather than dividing by zero.
  const std::int64_t period = tickPeriod > 1 ? tickPeriod : 1;
  const bool progressFrame = platform::Time::FrameCount() % period == 0;

  // The removal pass reads every timer again; skip it when no timer can be obsolete: none seen
  // obsolete in the walk, none marked during it, and no timer added or dropped meanwhile.
  const std::uint64_t marks = CountdownTimer::ObsoleteMarks();
  const std::size_t walked = list.size();
  bool anyObsolete = false;
  tickingList = &list;
  // Walking from the end keeps timers appended by callbacks out of this tick, since they land
  // above i. The list may reallocate during a callback, so entries are reached by index and not by
  // iterator.
  for (std::size_t i = list.size(); i-- > 0;) {
    CountdownTimer* timer = list[i].get();
    if (levelPaused && timer->Scope() == CountdownScope::Level) {
      // A frozen timer does not count down, but a cancelled one must still trigger the removal
      // pass.
      anyObsolete = anyObsolete || timer->Obsolete();
      continue;
    }
    timer->SetRemaining(timer->Remaining() - dt);
    if ((timer->PercentCallback() && (progressFrame || timer->Remaining() <= 0.0f)) ||
        timer->IsPersistent()) {
      tickingIndex = i;
      const bool stillListed = Report(list, *timer, progressFrame);
      // DropLevelTimers may have lowered the index while a callback ran; going on with the old i
      // could visit timers twice or read past the end.
      i = tickingIndex;
      if (!stillListed) continue;
    }
    // Both values are read again after Report, so a timer that its own progress callback cancels
    // or extends does not complete here.
    if (timer->Remaining() <= 0.0f && !timer->Obsolete()) {
      timer->SetObsolete(true);
      callbacks.push_back(list[i]);
    }
    anyObsolete = anyObsolete || timer->Obsolete();
  }
  tickingList = nullptr;
  droppedDuringTick.clear();

  if (anyObsolete || marks != CountdownTimer::ObsoleteMarks() || walked != list.size())
    std::erase_if(list, [](const std::shared_ptr<CountdownTimer>& t) { return t->Obsolete(); });

  // Completion is already settled for these timers: cancelling one or finishing the level from an
  // earlier callback does not stop the later ones.
  for (const auto& timer : callbacks) {
    OnTimerCompleted.Raise(timer->Id());
    if (timer->Callback()) timer->Callback()(timer->Id());
  }
  for (auto& timer : callbacks)
    Recycle(timer);
  callbacks.clear();
}

// A reused timer keeps its ownership mark and the room in its id; the other fields are overwritten
// below so that nothing of its last use shows.
std::shared_ptr<CountdownTimer> TimerUtility::MakeTimer(float duration, CountdownScope scope,
                                                        TimerCallback callback,
                                                        ProgressCallback percentCallback) {
  std::shared_ptr<CountdownTimer> timer;
  if (spareTimers.empty()) {
    timer =
        std::make_shared<CountdownTimer>(std::string(), duration, scope, false, TimerCallback{});
    timer->serviceOwned = true;
    timer->id.reserve(TVUtility::kIdCapacity);
  } else {
    timer = std::move(spareTimers.back());
    spareTimers.pop_back();
  }
  TVUtility::GenerateId(timer->id);
  timer->callback = std::move(callback);
  timer->percentCallback = std::move(percentCallback);
  timer->duration = duration;
  timer->remaining = duration;
  timer->scope = scope;
  timer->obsolete = false;
  return timer;
}

// Called only for completed timers; those cancelled or dropped with a level do not become spares.
// What is not kept here is let go when callbacks is cleared.
void TimerUtility::Recycle(std::shared_ptr<CountdownTimer>& timer) {
  // Only the completion list still holds it; nobody else ever had it.
  if (!timer->serviceOwned || timer.use_count() != 1 || spareTimers.size() >= kSpareTimers) return;
  // What the callbacks captured goes now, not at the timer's next use.
  timer->callback = nullptr;
  timer->percentCallback = nullptr;
  spareTimers.push_back(std::move(timer));
}

bool TimerUtility::Report(TimerList& list, CountdownTimer& timer, bool progressFrame) {
  // A callback may finish the level, which drops timers at once (parking them in
  // droppedDuringTick, so `timer` stays alive) and moves this one down the list.
  auto stillListed = [&] {
    return tickingIndex < list.size() && list[tickingIndex].get() == &timer;
  };
  const float remaining = timer.Remaining();
  if (timer.PercentCallback() && (progressFrame || remaining <= 0.0f)) {
    const float duration = timer.Duration();
    // Clamping keeps the result from passing 1 when the last step overshoots: of 10 seconds, 2.5
    // left gives 0.75, and -0.1 left gives 1.
    const float progress = (duration - std::clamp(remaining, 0.0f, duration)) / duration;
    timer.PercentCallback()(timer.Id(), progress);
    if (!stillListed()) return false;
  }
  if (timer.IsPersistent()) {
    auto& persistent = static_cast<PersistentTimer&>(timer);
    if (persistent.SecondCallback()) {
      // 4.7 seconds left reads as 4, and -0.2 is raised from -1 to 0. The callback runs only when
      // this number changes, and the new value is stored first so that the callback can read it.
      const int whole = std::max(0, static_cast<int>(std::floor(persistent.Remaining())));
      if (whole != persistent.RemainingWholeSecs()) {
        persistent.SetWholeSecs(whole);
        persistent.SecondCallback()(persistent.Id(), static_cast<float>(whole));
        if (!stillListed()) return false;
      }
    }
  }
  return true;
}

const std::string& TimerUtility::RegisterTimer(float duration, CountdownScope scope,
                                               TimerCallback callback,
                                               ProgressCallback percentCallback) {
  scaledTimers.push_back(
      MakeTimer(duration, scope, std::move(callback), std::move(percentCallback)));
  // The id lives in the timer, not in the vector, so a growing list does not move it. Once the
  // timer is recycled, MakeTimer writes the next id into the same string.
  return scaledTimers.back()->Id();
}

std::string TimerUtility::RegisterTimer(const std::shared_ptr<CountdownTimer>& timer) {
  if (timer == nullptr) throw std::invalid_argument("RegisterTimer: timer is null");
  scaledTimers.push_back(timer);
  return timer->Id();
}

const std::string& TimerUtility::RegisterScaleIndependentTimer(float duration, CountdownScope scope,
                                                               TimerCallback callback,
                                                               ProgressCallback percentCallback) {
  realTimers.push_back(MakeTimer(duration, scope, std::move(callback), std::move(percentCallback)));
  return realTimers.back()->Id();
}

std::string TimerUtility::RegisterPersistentTimer(const std::shared_ptr<PersistentTimer>& timer,
                                                  bool restore) {
  if (timer == nullptr) return {};
  timer->SetObsolete(false);
  timer->SetConditions(restore);
  persistentTimers.push_back(timer);
  // A timer added after a save makes that save incomplete, so OnDestroy has to save again.
  persistentTimersSaved = false;
  return timer->Id();
}

void TimerUtility::CancelTimer(const std::string& id) {
  for (TimerList* list : {&scaledTimers, &realTimers, &persistentTimers}) {
    for (const auto& timer : *list) {
      if (timer->Id() == id) {
        // Only marks the timer: erasing here would shift entries under the walk in Tick when a
        // callback cancels.
        timer->SetObsolete(true);
        return;
      }
    }
  }
}

void TimerUtility::CancelTimer(const std::shared_ptr<CountdownTimer>& timer) {
  if (timer != nullptr) timer->SetObsolete(true);
}

void TimerUtility::OnLevelStarted() {
  runDuration = 0.0f;
  levelOn = true;
}

// Leaves runDuration as it is, so a restarted level goes on adding to the earlier count.
void TimerUtility::OnLevelRestarted() {
  levelOn = true;
}

void TimerUtility::OnLevelFinished(bool /*win*/) {
  levelPaused = false;
  levelOn = false;
  DropLevelTimers(scaledTimers);
  DropLevelTimers(realTimers);
}

void TimerUtility::DropLevelTimers(TimerList& list) {
  auto isLevelScope = [](const std::shared_ptr<CountdownTimer>& t) {
    return t->Scope() == CountdownScope::Level;
  };
  if (&list == tickingList) {
    // Keep the walk on the timer it is at (or just above the gap where it was), and the dropped
    // timers alive until the walk is over.
    const std::size_t end = std::min(tickingIndex, list.size());
    // In a list Level, Game, Level, Game with the walk at index 3, two Level timers lie below, so
    // the index becomes 1, where that Game timer stands after the erase. From index 2 it also
    // becomes 1, and the walk goes on at index 0 with the first Game timer.
    tickingIndex -= static_cast<std::size_t>(
        std::count_if(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(end), isLevelScope));
    for (const auto& timer : list)
      if (isLevelScope(timer)) droppedDuringTick.push_back(timer);
  }
  std::erase_if(list, isLevelScope);
}

void TimerUtility::OnLevelPaused(bool paused, bool /*tutorial*/) {
  levelOn = !paused;
  levelPaused = paused;
}

void TimerUtility::OnEnable() {
  // Timers run on from here, so an earlier save no longer spares OnDestroy its own.
  persistentTimersSaved = false;
}

void TimerUtility::OnDisable() {
  SavePersistentTimers();
}

void TimerUtility::OnDestroy() {
  if (!persistentTimersSaved) SavePersistentTimers();
}

void TimerUtility::SavePersistentTimers() {
  for (const auto& timer : persistentTimers)
    if (timer->IsPersistent()) static_cast<PersistentTimer&>(*timer).Save();
  persistentTimersSaved = true;
}

void RegisterTimerTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.RegisterEnum<CountdownScope>("tarvo.Commons.Utility.CountdownScope",
                                        {{"Level", 0}, {"Menu", 1}, {"Game", 2}});
  registry.Register<TimerUtility>("tarvo.Commons.Utility.TimerUtility");
}

}  // namespace tarvo::Commons::Utility
