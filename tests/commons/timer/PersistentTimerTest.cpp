/*
 * Checks a countdown timer whose state can be saved and carried into a later run. Two clocks are
 * at work: engine frames take time off the remaining seconds, while the wall clock stamps the
 * start and the save and later tells how long the timer was away. The restore test saves through
 * one test world, rebuilds the timer from that state in a second, reattaches its callbacks,
 * registers it as restored and runs it down. A wall clock that went backwards makes the timer
 * obsolete instead of letting it finish.
 */
#include "commons/timer/PersistentTimer.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/commons/timer/TimerTestWorld.h"

namespace tarvo::Commons::Utility {
namespace {

using testing::TimerTestWorld;

// The moment a new test world's wall clock shows, as the start recorded on registration confirms.
const DateTime kNoon = DateTime::FromCivil(2024, 5, 1, 12, 0, 0, DateTimeKind::Utc);

TEST(PersistentTimerTest, ConstructorRoundsTheDurationUpToWholeSeconds) {
  EXPECT_EQ(PersistentTimer("a", 99.5f, CountdownScope::Game, false, {}).RemainingWholeSecs(), 100);
  EXPECT_EQ(PersistentTimer("b", 100.0f, CountdownScope::Game, false, {}).RemainingWholeSecs(),
            100);
  EXPECT_EQ(PersistentTimer("c", 0.1f, CountdownScope::Game, false, {}).RemainingWholeSecs(), 1);
}

TEST(PersistentTimerTest, RegistrationRecordsTheStartAndRevivesAnObsoleteTimer) {
  TimerTestWorld w;
  auto timer =
      std::make_shared<PersistentTimer>("p", 5.0f, CountdownScope::Game, true, w.Done("p"));
  EXPECT_EQ(w.timers.RegisterPersistentTimer(timer), "p");
  EXPECT_FALSE(timer->Obsolete());
  EXPECT_EQ(timer->Start().Value(), kNoon);
  EXPECT_EQ(timer->Start().Value().Kind(), DateTimeKind::Utc);
}

// How the service saves its persistent timers: once per disable, and once on destruction.
struct SaveCase {
  const char* name;
  // GoogleTest finds this through argument-dependent lookup and prints the case name when a test
  // fails.
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
  bool disableFirst;
  bool destroy;
  // One even when the service is disabled and then destroyed, because the disable has already
  // saved.
  int saves;
};

class PersistentSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PersistentSaveTest, ServiceSavesItsPersistentTimersOnceWhenItStops) {
  const SaveCase& c = GetParam();
  TimerTestWorld w;
  auto timer =
      std::make_shared<PersistentTimer>("p", 100.0f, CountdownScope::Game, false, TimerCallback{});
  std::vector<PersistentTimer::State> saved;
  timer->SetOnSave([&](PersistentTimer& t) { saved.push_back(t.GetState()); });
  w.timers.RegisterPersistentTimer(timer);
  // Sixty frames take one second off the remaining time. The wall clock is moved separately, so
  // the saved pause and remaining time each show their own source.
  w.engine.RunFrames(60);
  w.wallClock.AdvanceSeconds(1);
  if (c.disableFirst) w.timers.SetEnabled(false);
  if (c.destroy) {
    w.engine.Destroy(w.serviceObject);
    w.engine.RunFrame();
  }
  // Stops the test on a wrong count, since back() on an empty vector is undefined.
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(c.saves));
  EXPECT_EQ(saved.back().pause.Value(), kNoon.AddSeconds(1));
  EXPECT_EQ(saved.back().id, "p");
  EXPECT_NEAR(saved.back().remaining, 99.0f, 1e-3f);
  EXPECT_EQ(saved.back().start.Value(), kNoon);
}

INSTANTIATE_TEST_SUITE_P(Cases, PersistentSaveTest,
                         ::testing::Values(SaveCase{"Disabled", true, false, 1},
                                           SaveCase{"Destroyed", false, true, 1},
                                           SaveCase{"DisabledThenDestroyed", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PersistentTimerTest, ReEnabledServiceSavesAgainOnTheNextDisable) {
  TimerTestWorld w;
  auto timer =
      std::make_shared<PersistentTimer>("p", 100.0f, CountdownScope::Game, false, TimerCallback{});
  int saves = 0;
  timer->SetOnSave([&](PersistentTimer&) { ++saves; });
  w.timers.RegisterPersistentTimer(timer);
  w.timers.SetEnabled(false);
  w.timers.SetEnabled(true);
  w.timers.SetEnabled(false);
  // Enabling arms the save again: one for each disable, none for the enable between them.
  EXPECT_EQ(saves, 2);
}

// A 100 s timer saved at 12:00:00 UTC and restored after a restart at another moment.
struct RestoreCase {
  const char* name;
  friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
  double restoredAfter;  // seconds from the save to the restore, negative when the clock went back
  // The 100 s left at the save minus the time away: 30 s gives 70, 200 s gives -100, and a clock
  // set back 60 s gives 160.
  float remaining;
  int remainingWholeSecs;
  bool obsolete;
};

class PersistentRestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(PersistentRestoreTest, RestoringTakesOffTheTimeAwayAndCatchesAClockSetBack) {
  const RestoreCase& c = GetParam();
  PersistentTimer::State stored;
  {
    TimerTestWorld first;
    auto timer = std::make_shared<PersistentTimer>("energy", 100.0f, CountdownScope::Game, false,
                                                   TimerCallback{});
    timer->SetOnSave([&](PersistentTimer& t) { stored = t.GetState(); });
    first.timers.RegisterPersistentTimer(timer);
  }  // the service goes with its scene and saves the timer
  // No frame ran in the first world, so the state holds the full 100 s and a pause at noon.
  ASSERT_EQ(stored.pause.Value(), kNoon);

  TimerTestWorld second;
  second.wallClock.SetUtcNow(kNoon.AddSeconds(c.restoredAfter));
  auto restored = PersistentTimer::FromState(stored);
  // FromState gets only saved data, so the callbacks are attached again here. This must come
  // before registering, which can already report a foul.
  EXPECT_EQ(restored->Reconnect(second.Done("energy"), {}, second.Seconds("energy"),
                                second.Foul("energy")),
            "energy");
  EXPECT_EQ(second.timers.RegisterPersistentTimer(restored, /*restore=*/true), "energy");
  EXPECT_NEAR(restored->Remaining(), c.remaining, 1e-3f);
  // Restoring rounds down, so 69.5 gives 69, whereas the constructor rounds a duration up.
  EXPECT_EQ(restored->RemainingWholeSecs(), c.remainingWholeSecs);
  EXPECT_EQ(restored->Obsolete(), c.obsolete);
  EXPECT_EQ(second.Of("foul").size(), c.obsolete ? 1u : 0u);
  EXPECT_EQ(restored->Start().Value(), kNoon) << "restoring keeps the first start";

  // 200 s of frames, more than the longest remaining time of 160 s, so a missing finish is not
  // just a run cut short.
  const int frames = 60 * 200;
  const std::int64_t done = second.RunUntilDone("energy", frames);
  if (c.obsolete) {
    EXPECT_EQ(done, -1);
    // Counted down and reported once in the tick that drops it.
    EXPECT_EQ(second.Of("seconds").size(), 1u);
    return;
  }
  // 70 s is due after 4200 frames. A negative remainder counts as 0, and the timer then finishes
  // on the first tick at the earliest; the extra frame allowed below absorbs rounding in the
  // summed steps.
  const auto expected = static_cast<std::int64_t>(std::ceil(std::max(c.remaining, 0.0f) * 60.0f));
  EXPECT_GE(done, std::max<std::int64_t>(expected, 1));
  EXPECT_LE(done, std::max<std::int64_t>(expected, 1) + 1);
  // Whole seconds count down one by one to 0.
  const auto seconds = second.Of("seconds");
  ASSERT_FALSE(seconds.empty());
  // Holds for the timer restored at -100 s as well: the reported value stops at 0.
  EXPECT_EQ(seconds.back().value, 0.0f);
  for (std::size_t i = 1; i < seconds.size(); ++i)
    EXPECT_EQ(seconds[i - 1].value - seconds[i].value, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PersistentRestoreTest,
    ::testing::Values(RestoreCase{"HalfAMinuteLater", 30.0, 70.0f, 70, false},
                      RestoreCase{"FractionOfASecondLater", 30.5, 69.5f, 69, false},
                      RestoreCase{"SameMoment", 0.0, 100.0f, 100, false},
                      RestoreCase{"AwayLongerThanItHadLeft", 200.0, -100.0f, -100, false},
                      RestoreCase{"ClockSetBack", -60.0, 160.0f, 160, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PersistentTimerTest, WholeSecondsAreReportedWhenTheyChange) {
  TimerTestWorld w;
  auto timer = std::make_shared<PersistentTimer>("p", 2.47f, CountdownScope::Game, false,
                                                 w.Done("p"), ProgressCallback{}, w.Seconds("p"));
  ASSERT_EQ(timer->RemainingWholeSecs(), 3);
  w.timers.RegisterPersistentTimer(timer);
  w.engine.RunFrames(200);
  const auto seconds = w.Of("seconds");
  // The initial 3 is not reported, only the changes to 2, 1 and 0.
  ASSERT_EQ(seconds.size(), 3u);
  // 2.47 - 1/60 already rounds down to 2; below 2 from frame 29 (0.47 s gone), below 1 from
  // frame 89, done on frame 149 (2.47 s).
  EXPECT_EQ(seconds[0].value, 2.0f);
  EXPECT_EQ(seconds[0].frame, 1);
  EXPECT_EQ(seconds[1].value, 1.0f);
  EXPECT_EQ(seconds[1].frame, 29);
  EXPECT_EQ(seconds[2].value, 0.0f);
  EXPECT_EQ(seconds[2].frame, 89);
  EXPECT_EQ(timer->RemainingWholeSecs(), 0);
  // The report of 0 came 60 frames earlier: it means less than a second is left, not that the
  // timer is done.
  EXPECT_EQ(w.DoneFrame("p"), 149);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
