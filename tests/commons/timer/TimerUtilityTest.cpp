/*
 * Drives the timer service frame by frame through TimerTestWorld and compares the frames, order
 * and progress values that its callbacks record. A frame is 1/60 s, so many durations sit just off
 * a boundary: 0.49 s is 29.4 steps and ends on frame 30. The tests go through completion,
 * cancelling, progress, registering from inside callbacks, level scope and finding the service.
 * Walk order matters throughout: the scaled list, then the real one, then the persistent one, with
 * the newest entry of a list completing first.
 */
#include "commons/timer/TimerUtility.h"

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/utility/TVUtility.h"
#include "tests/commons/timer/TimerTestWorld.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Commons::Utility {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::TimerTestWorld;

// Names the service's list a test timer goes to. Scaled timers follow the time scale; the other
// two count real time. Persistent timers also survive the end of a level, which the level-scope
// tests rely on.
enum class List { Scaled, Real, Persistent };

const char* ListName(List list) {
  switch (list) {
    case List::Scaled:
      return "Scaled";
    case List::Real:
      return "Real";
    case List::Persistent:
      return "Persistent";
  }
  // Reached only by a value outside the enum. Leaving out a default label lets compilers warn when
  // a new member is not handled above.
  return "?";
}
// GoogleTest finds this overload through the argument's namespace and prints the list's name, not
// its raw bytes, in failure messages.
void PrintTo(List list, std::ostream* os) {
  *os << ListName(list);
}

// Registers a timer under `label` on one of the three lists; returns its id.
std::string Register(TimerTestWorld& w, List list, float duration, const std::string& label,
                     bool withProgress = false, CountdownScope scope = CountdownScope::Game) {
  // Without progress an empty callback is passed, so these tests also need the service to accept
  // one.
  ProgressCallback progress = withProgress ? w.Progress(label) : ProgressCallback{};
  switch (list) {
    case List::Scaled:
      return w.timers.RegisterTimer(duration, scope, w.Done(label), progress);
    case List::Real:
      return w.timers.RegisterScaleIndependentTimer(duration, scope, w.Done(label), progress);
    case List::Persistent:
      // The label is passed in as the timer's first argument here, whereas the other two calls
      // take a duration and leave the id to the service. Callers should use the returned id when
      // cancelling, not assume a label.
      return w.timers.RegisterPersistentTimer(std::make_shared<PersistentTimer>(
          label, duration, scope, false, w.Done(label), progress));
  }
  return {};
}

std::vector<std::int64_t> Frames(const std::vector<TimerTestWorld::Event>& events) {
  std::vector<std::int64_t> out;
  for (const auto& e : events)
    out.push_back(e.frame);
  return out;
}

// ---- When a timer completes ----

struct CompletionCase {
  const char* name;
  friend void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }
  List list;
  float duration;  // seconds
  float timeScale;
  std::int64_t frame;  // expected completion frame at 60 frames a second, -1 for never
  // Durations that fall exactly on a frame boundary may land one frame late: the steps are
  // 32-bit floats slightly off 1/60.
  int slack;
};

class CompletionFrameTest : public ::testing::TestWithParam<CompletionCase> {};

// Accepts a completion from c.frame to c.frame + c.slack. The 600 frames leave ample room for the
// slowest case at 240, and for the frozen case they show that nothing comes within ten seconds.
TEST_P(CompletionFrameTest, CompletesOnTheFrameItsStepsReachTheDuration) {
  const CompletionCase& c = GetParam();
  TimerTestWorld w;
  platform::Time::SetTimeScale(c.timeScale);
  Register(w, c.list, c.duration, "T");
  const std::int64_t frame = w.RunUntilDone("T", 600);
  if (c.frame < 0) {
    EXPECT_EQ(frame, -1);
    return;
  }
  EXPECT_GE(frame, c.frame);
  EXPECT_LE(frame, c.frame + c.slack);
  EXPECT_EQ(w.Of("done").size(), 1u);
  // Another second of frames shows that a completed timer has left its list.
  w.engine.RunFrames(60);
  EXPECT_EQ(w.Of("done").size(), 1u) << "completed twice";
}

// Off the boundary the frame is exact: 1.99 s at half speed is 238.8 steps, so 239, and 1.99 s of
// real time is 119.4 steps, so 120. A duration of zero or less ends on the first tick, even when
// frozen time makes that step zero, because nothing remains to count down. A positive scaled
// duration never ends in frozen time.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionFrameTest,
    ::testing::Values(
        // 2 s of scaled time at half speed take 4 s of real time.
        CompletionCase{"ScaledHalfSpeed", List::Scaled, 2.0f, 0.5f, 240, 1},
        CompletionCase{"RealIgnoresScale", List::Real, 2.0f, 0.5f, 120, 1},
        CompletionCase{"ScaledFullSpeed", List::Scaled, 2.0f, 1.0f, 120, 1},
        CompletionCase{"ScaledOffBoundary", List::Scaled, 1.99f, 0.5f, 239, 0},
        CompletionCase{"RealOffBoundary", List::Real, 1.99f, 0.25f, 120, 0},
        CompletionCase{"PersistentIgnoresScale", List::Persistent, 0.99f, 0.0f, 60, 0},
        CompletionCase{"ZeroDurationFirstTick", List::Scaled, 0.0f, 1.0f, 1, 0},
        CompletionCase{"NegativeDurationFirstTick", List::Real, -1.0f, 1.0f, 1, 0},
        CompletionCase{"ZeroDurationFrozenTime", List::Scaled, 0.0f, 0.0f, 1, 0},
        CompletionCase{"FrozenScaledTime", List::Scaled, 0.5f, 0.0f, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Order of completion callbacks ----

struct OrderCase {
  const char* name;
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
  List first;   // registered as "A"
  List second;  // registered as "B"
  std::vector<std::string> order;
};

class CompletionOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Both timers last 29.4 steps and so complete on frame 30, which leaves the order of the calls as
// the one difference between the cases.
TEST_P(CompletionOrderTest, SameFrameCompletionsFollowListThenReverseRegistration) {
  const OrderCase& c = GetParam();
  TimerTestWorld w;
  Register(w, c.first, 0.49f, "A");
  Register(w, c.second, 0.49f, "B");
  w.engine.RunFrames(30);
  EXPECT_EQ(w.DoneLabels(), c.order);
  EXPECT_EQ(w.DoneFrame("A"), 30);
  EXPECT_EQ(w.DoneFrame("B"), 30);
}

// Within one list the later registration calls back first, giving B, A. Across lists the
// registration order has no effect: a persistent A registered before a real B still comes after
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionOrderTest,
    ::testing::Values(OrderCase{"SameScaledList", List::Scaled, List::Scaled, {"B", "A"}},
                      OrderCase{"SameRealList", List::Real, List::Real, {"B", "A"}},
                      OrderCase{
                          "SamePersistentList", List::Persistent, List::Persistent, {"B", "A"}},
                      OrderCase{"ScaledListFirst", List::Scaled, List::Real, {"A", "B"}},
                      OrderCase{"ScaledBeforeReal", List::Real, List::Scaled, {"B", "A"}},
                      OrderCase{"RealBeforePersistent", List::Persistent, List::Real, {"B", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Extends the two-timer case to five, so that removing several entries in one tick neither skips
// an entry nor disturbs the reverse order.
TEST(CompletionOrderTest, ManyTimersOfOneFrameCallBackInReverse) {
  TimerTestWorld w;
  for (const char* label : {"1", "2", "3", "4", "5"})
    Register(w, List::Scaled, 0.1f, label);
  w.engine.RunFrames(10);
  EXPECT_THAT(w.DoneLabels(), ElementsAre("5", "4", "3", "2", "1"));
}

// ---- Cancelling ----

TEST(CancelTimerTest, UnknownIdChangesNothing) {
  TimerTestWorld w;
  Register(w, List::Scaled, 0.49f, "A");
  Register(w, List::Real, 0.49f, "B");
  w.engine.RunFrames(10);
  w.timers.CancelTimer(std::string("no such timer"));
  // A null pointer is accepted and ignored by CancelTimer, whereas RegisterTimer throws on one.
  w.timers.CancelTimer(std::shared_ptr<CountdownTimer>());
  w.engine.RunFrames(20);
  EXPECT_EQ(w.DoneFrame("A"), 30);
  EXPECT_EQ(w.DoneFrame("B"), 30);
}

class CancelByIdTest : public ::testing::TestWithParam<List> {};

// Cancelling does not remove the entry at once; the next tick does. On frame 11 the timer still
// takes one step, and its progress grows by (1/60)/0.5, about 0.033. After that it reports nothing
// and never completes.
TEST_P(CancelByIdTest, CancelledTimerCountsDownOnceMoreThenLeavesWithoutCompleting) {
  TimerTestWorld w;
  const std::string id = Register(w, GetParam(), 0.5f, "T", /*withProgress=*/true);
  w.engine.RunFrames(10);
  ASSERT_EQ(w.Of("progress").size(), 10u);
  const float before = w.Of("progress").back().value;
  w.timers.CancelTimer(id);
  w.engine.RunFrames(60);
  const auto progress = w.Of("progress");
  ASSERT_EQ(progress.size(), 11u) << "a cancelled timer reports once more, then never";
  EXPECT_EQ(progress.back().frame, 11);
  EXPECT_NEAR(progress.back().value - before, (1.0f / 60.0f) / 0.5f, 1e-4f);
  EXPECT_TRUE(w.Of("done").empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, CancelByIdTest,
                         ::testing::Values(List::Scaled, List::Real, List::Persistent),
                         [](const auto& info) { return std::string(ListName(info.param)); });

// The service keeps one entry per registration, not per object. After 5 frames the shared timer
// has taken 10 steps and has 1 - 10/60, about 0.833 s, left. Cancelling marks the object, so both
// entries report once more, which makes 12, and then both leave.
TEST(CancelTimerTest, TwiceRegisteredObjectLeavesWithBothEntries) {
  TimerTestWorld w;
  auto timer = std::make_shared<CountdownTimer>("twice", 1.0f, CountdownScope::Game, false,
                                                w.Done("twice"), w.Progress("twice"));
  w.timers.RegisterTimer(timer);
  w.timers.RegisterTimer(timer);
  w.engine.RunFrames(5);
  // Both entries count the one object down.
  EXPECT_EQ(w.Of("progress").size(), 10u);
  EXPECT_NEAR(timer->Remaining(), 1.0f - 10.0f / 60.0f, 1e-4f);
  w.timers.CancelTimer(std::string("twice"));
  w.engine.RunFrames(1);
  EXPECT_EQ(w.Of("progress").size(), 12u);
  w.engine.RunFrames(120);
  EXPECT_EQ(w.Of("progress").size(), 12u) << "an entry of the cancelled object stayed";
  EXPECT_TRUE(w.Of("done").empty());
}

// Ids need not be unique among timers that callers build themselves. The search takes the earliest
// registration, scaled1, although completions run newest first, and it stops there: scaled2 and
// the persistent timer with the same id still complete.
TEST(CancelTimerTest, ByIdCancelsOnlyTheFirstMatchScaledListFirst) {
  TimerTestWorld w;
  auto make = [&](const std::string& label) {
    return std::make_shared<CountdownTimer>("same", 0.49f, CountdownScope::Game, false,
                                            w.Done(label));
  };
  w.timers.RegisterTimer(make("scaled1"));
  w.timers.RegisterTimer(make("scaled2"));
  w.timers.RegisterPersistentTimer(std::make_shared<PersistentTimer>(
      "same", 0.49f, CountdownScope::Game, false, w.Done("persistent")));
  w.timers.CancelTimer(std::string("same"));
  w.engine.RunFrames(30);
  EXPECT_THAT(w.DoneLabels(), ElementsAre("scaled2", "persistent"));
}

// The mark is set by the call itself, before another frame runs; the removal from the list follows
// with the ticks.
TEST(CancelTimerTest, ByObjectMarksItObsolete) {
  TimerTestWorld w;
  auto timer =
      std::make_shared<CountdownTimer>("obj", 0.49f, CountdownScope::Game, false, w.Done("obj"));
  w.timers.RegisterTimer(timer);
  w.engine.RunFrames(5);
  w.timers.CancelTimer(timer);
  EXPECT_TRUE(timer->Obsolete());
  w.engine.RunFrames(60);
  EXPECT_TRUE(w.Of("done").empty());
}

// ---- Progress and tickPeriod ----

struct PeriodCase {
  const char* name;
  friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
  int tickPeriod;
  std::vector<std::int64_t> frames;
};

class TickPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

// The timer lasts 13.5 steps and ends on frame 14. With period 3 it reports on 3, 6, 9 and 12, and
// then on 14 although that is no multiple. A period longer than the timer still yields the final
// report.
TEST_P(TickPeriodTest, ProgressOnMultiplesOfThePeriodAndAlwaysOnTheLastFrame) {
  const PeriodCase& c = GetParam();
  TimerTestWorld w;
  w.timers.tickPeriod = c.tickPeriod;
  const float duration = 13.5f / 60.0f;  // completes on frame 14
  Register(w, List::Scaled, duration, "T", /*withProgress=*/true);
  w.engine.RunFrames(30);
  const auto progress = w.Of("progress");
  EXPECT_THAT(Frames(progress), ElementsAreArray(c.frames));
  ASSERT_FALSE(progress.empty());
  // Exactly 1, not nearly: 14 / 13.5 would be 1.037, so the last value has to be capped.
  EXPECT_EQ(progress.back().value, 1.0f);
  // Leaves out the capped last value. Writing i + 1 < size() avoids the unsigned wrap that size()
  // - 1 would have on an empty list. Frame 3, for example, must report 3 / 13.5, about 0.222.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_NEAR(progress[i].value, static_cast<float>(progress[i].frame) / 60.0f / duration, 1e-4f);
    EXPECT_LT(progress[i].value, 1.0f);
  }
  EXPECT_EQ(w.DoneFrame("T"), 14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickPeriodTest,
    ::testing::Values(PeriodCase{"EveryFrame", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                      PeriodCase{"Every3rd", 3, {3, 6, 9, 12, 14}},
                      PeriodCase{"Every5th", 5, {5, 10, 14}},
                      PeriodCase{"LastIsAMultiple", 7, {7, 14}},
                      PeriodCase{"LongerThanTheTimer", 100, {14}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerUtilityTest, TickPeriodBelowOneIsRejectedOnCreation) {
  platform::Engine engine;
  auto& scene = engine.sceneManager().CreateScene("Init");
  auto& go = engine.CreateGameObject("Timers", &scene);
  // The object is switched off first so that the component is not yet started when it is added.
  // This leaves time to set the bad period, and the check then throws on activation.
  go.SetActive(false);
  auto& timers = go.AddComponent<TimerUtility>();
  timers.tickPeriod = 0;
  EXPECT_THROW(go.SetActive(true), std::invalid_argument);
}

// ---- Registering from callbacks ----

TEST(TimerUtilityTest, CallbackMayRearmAndRegisterItsOwnTimer) {
  TimerTestWorld w;
  int completions = 0;
  // Declared before it is assigned, because the callback captures the pointer by reference and
  // uses it to reach its own timer. Capturing a copy would make the timer own itself.
  std::shared_ptr<CountdownTimer> timer;
  timer = std::make_shared<CountdownTimer>("again", 0.49f, CountdownScope::Game, false,
                                           [&](const std::string& id) {
                                             w.Record("done", id, 0.0f);
                                             if (++completions == 3) return;
                                             // A completed timer is spent; without Reset,
                                             // registering it again would make it leave at the
                                             // next tick without a callback.
                                             timer->Reset();
                                             w.timers.RegisterTimer(timer);
                                           });
  w.timers.RegisterTimer(timer);
  w.engine.RunFrames(200);
  // Had the timer still been listed, the second round would count twice as fast.
  EXPECT_THAT(Frames(w.Of("done")), ElementsAre(30, 60, 90));
  timer.reset();
}

// A level's result delay is registered in the middle of play: the service reuses the timers it
// made, so once a few have completed, registering and completing more allocates nothing, and
// the ids stay fresh.
TEST(TimerUtilityTest, RegisteringAgainReusesCompletedTimersWithoutAllocating) {
  TimerTestWorld w;
  // Keeps the log from growing during the measured part; eight events are recorded in all, well
  // under 64.
  w.events.reserve(64);
  // Texts with room, so keeping the ids allocates nothing either.
  std::vector<std::string> ids(8, std::string(TVUtility::kIdCapacity, ' '));
  std::size_t kept = 0;
  // Registers one timer on the real list and one on the scaled list. The callbacks capture a plain
  // pointer as label, not a std::string as Done does, so copying them copies no text.
  auto registerTwo = [&](const char* label) {
    const std::string& real = w.timers.RegisterScaleIndependentTimer(
        0.1f, CountdownScope::Level, [&w, label](const std::string&) {
          w.events.push_back({"done", label, 0.0f, platform::Time::FrameCount()});
        });
    // assign reuses the room reserved in ids, while push_back of a new string could allocate.
    ids[kept++].assign(real);
    const std::string& scaled =
        w.timers.RegisterTimer(0.1f, CountdownScope::Game, [&w, label](const std::string&) {
          w.events.push_back({"done", label, 0.0f, platform::Time::FrameCount()});
        });
    ids[kept++].assign(scaled);
  };
  // The warm-up round may allocate, since the service has no finished timers to reuse yet.
  registerTwo("first");
  w.engine.RunFrames(10);
  ASSERT_EQ(w.Of("done", "first").size(), 2u);
  // Read after the check above, because Of builds a vector and would otherwise be counted. For the
  // same reason the closing count is compared before Of is called again.
  const std::size_t before = vantor::testing::AllocationCount();
  for (int round = 0; round < 3; ++round) {
    registerTwo("again");
    w.engine.RunFrames(10);
  }
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_EQ(w.Of("done", "again").size(), 6u);
  // Four rounds of two registrations, the warm-up included, fill the eight slots exactly.
  ASSERT_EQ(kept, ids.size());
  const std::set<std::string> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size()) << "every registration has an id of its own";
}

// A timer kept for reuse must not keep its callbacks, or captured objects would live until the
// next registration. The count of 3 is the local pointer plus one copy in each of the two
// callbacks; after completion only the local one is left, without any further registration.
TEST(TimerUtilityTest, AReusedTimerLetsGoOfWhatItsCallbacksHeld) {
  TimerTestWorld w;
  auto held = std::make_shared<int>(0);
  w.timers.RegisterScaleIndependentTimer(
      0.1f, CountdownScope::Game, [held](const std::string&) { ++*held; },
      [held](const std::string&, float) {});
  EXPECT_EQ(held.use_count(), 3);
  w.engine.RunFrames(10);
  EXPECT_EQ(*held, 1);
  EXPECT_EQ(held.use_count(), 1);
}

struct NestedCase {
  const char* name;
  friend void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.name; }
  List outer;
  List inner;
  std::int64_t innerFrame;  // the outer timer completes on frame 30
};

class RegisteredInCallbackTest : public ::testing::TestWithParam<NestedCase> {};

// The inner timer has zero duration, so the frame it completes on is the frame of its first tick.
// It shows whether its list is still to be walked when the outer callback runs on frame 30.
TEST_P(RegisteredInCallbackTest, FirstTickedWhenItsListComesNext) {
  const NestedCase& c = GetParam();
  TimerTestWorld w;
  TimerCallback outerDone = [&](const std::string&) {
    w.Record("done", "outer", 0.0f);
    Register(w, c.inner, 0.0f, "inner");
  };
  switch (c.outer) {
    case List::Scaled:
      w.timers.RegisterTimer(0.49f, CountdownScope::Game, outerDone);
      break;
    case List::Real:
      w.timers.RegisterScaleIndependentTimer(0.49f, CountdownScope::Game, outerDone);
      break;
    case List::Persistent:
      w.timers.RegisterPersistentTimer(std::make_shared<PersistentTimer>(
          "outer", 0.49f, CountdownScope::Game, false, outerDone));
      break;
  }
  w.engine.RunFrames(40);
  EXPECT_EQ(w.DoneFrame("outer"), 30);
  EXPECT_EQ(w.DoneFrame("inner"), c.innerFrame);
}

// Scaled into real or persistent, and real into persistent, still complete on frame 30, as those
// lists come later. A list that is being walked, or has been walked already, ticks the new entry
// on frame 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisteredInCallbackTest,
    ::testing::Values(NestedCase{"ScaledIntoScaled", List::Scaled, List::Scaled, 31},
                      NestedCase{"ScaledIntoReal", List::Scaled, List::Real, 30},
                      NestedCase{"ScaledIntoPersistent", List::Scaled, List::Persistent, 30},
                      NestedCase{"RealIntoScaled", List::Real, List::Scaled, 31},
                      NestedCase{"RealIntoReal", List::Real, List::Real, 31},
                      NestedCase{"RealIntoPersistent", List::Real, List::Persistent, 30},
                      NestedCase{"PersistentIntoReal", List::Persistent, List::Real, 31}),
    [](const auto& info) { return std::string(info.param.name); });

// With the newest entry first, the finisher runs after counter and level2. Its call shrinks five
// entries to two, game and counter. A walk that went on with its old position, from slot 2 to slot
// 1, would tick counter a second time in frame 10 and give 61 progress calls, not 60.
TEST(TimerUtilityTest, ProgressCallbackMayFinishTheLevelMidWalk) {
  TimerTestWorld w;
  Register(w, List::Scaled, 1.0f, "level1", false, CountdownScope::Level);
  Register(w, List::Scaled, 0.49f, "game", false, CountdownScope::Game);
  // Finishes the level from inside its own progress call, dropping itself and its neighbours.
  w.timers.RegisterTimer(0.99f, CountdownScope::Level, w.Done("finisher"),
                         [&](const std::string&, float) {
                           if (platform::Time::FrameCount() == 10) w.timers.OnLevelFinished(false);
                         });
  Register(w, List::Scaled, 1.0f, "level2", false, CountdownScope::Level);
  Register(w, List::Scaled, 0.99f, "counter", true, CountdownScope::Game);
  w.engine.RunFrames(70);
  EXPECT_THAT(w.DoneLabels(), ElementsAre("game", "counter"));
  EXPECT_EQ(w.DoneFrame("game"), 30);
  // Ticked exactly once a frame although the walk's list shrank under it.
  EXPECT_EQ(w.DoneFrame("counter"), 60);
  EXPECT_EQ(w.Of("progress", "counter").size(), 60u);
}

// ---- Level scope ----

TEST(LevelScopeTest, FinishingTheLevelDropsLevelTimersWhileOthersRun) {
  TimerTestWorld w;
  Register(w, List::Scaled, 0.99f, "levelScaled", true, CountdownScope::Level);
  Register(w, List::Real, 0.99f, "levelReal", true, CountdownScope::Level);
  Register(w, List::Persistent, 0.99f, "levelPersistent", false, CountdownScope::Level);
  Register(w, List::Scaled, 0.99f, "game", false, CountdownScope::Game);
  Register(w, List::Real, 0.99f, "menu", false, CountdownScope::Menu);
  w.engine.RunFrames(30);
  w.timers.OnLevelFinished(true);
  w.engine.RunFrames(90);
  EXPECT_THAT(w.DoneLabels(), ElementsAre("game", "menu", "levelPersistent"));
  for (const auto& e : w.Of("progress"))
    EXPECT_LE(e.frame, 30) << e.label;
}

// Pausing, unlike finishing, also holds persistent timers. Each needs 60 ticks: 20 come before the
// pause, 30 frames pass frozen, and 40 more are needed, giving frame 90. The Game timer runs
// through and ends on 60.
TEST(LevelScopeTest, PausingFreezesLevelTimersOnEveryList) {
  TimerTestWorld w;
  Register(w, List::Scaled, 0.99f, "levelScaled", false, CountdownScope::Level);
  Register(w, List::Real, 0.99f, "levelReal", false, CountdownScope::Level);
  Register(w, List::Persistent, 0.99f, "levelPersistent", false, CountdownScope::Level);
  Register(w, List::Scaled, 0.99f, "game", false, CountdownScope::Game);
  w.engine.RunFrames(20);
  w.timers.OnLevelPaused(true, false);
  w.engine.RunFrames(30);
  w.timers.OnLevelPaused(false, false);
  w.engine.RunFrames(60);
  EXPECT_EQ(w.DoneFrame("game"), 60);
  EXPECT_EQ(w.DoneFrame("levelScaled"), 90);
  EXPECT_EQ(w.DoneFrame("levelReal"), 90);
  EXPECT_EQ(w.DoneFrame("levelPersistent"), 90);
}

// A cancelled timer normally reports once more, but here its next tick falls into the pause, when
// level timers do not count. It leaves silently, and the total stays at the 10 reports from before
// the pause.
TEST(LevelScopeTest, CancelledWhilePausedLeavesAtTheNextTick) {
  TimerTestWorld w;
  const std::string id = Register(w, List::Scaled, 0.99f, "level", true, CountdownScope::Level);
  w.engine.RunFrames(10);
  w.timers.OnLevelPaused(true, false);
  w.timers.CancelTimer(id);
  w.engine.RunFrames(10);
  w.timers.OnLevelPaused(false, false);
  w.engine.RunFrames(10);
  // A lingering entry would report progress again once the level runs on.
  EXPECT_EQ(w.Of("progress").size(), 10u);
  EXPECT_TRUE(w.Of("done").empty());
}

// Finishing during a pause must clear the pause, or level timers registered afterwards would stay
// frozen and this one would miss frame 30.
TEST(LevelScopeTest, FinishingUnpauses) {
  TimerTestWorld w;
  w.timers.OnLevelPaused(true, false);
  w.timers.OnLevelFinished(false);
  Register(w, List::Scaled, 0.49f, "level", false, CountdownScope::Level);
  w.engine.RunFrames(30);
  EXPECT_EQ(w.DoneFrame("level"), 30);
}

// At half speed each block of 60 frames adds 0.5 s. The run duration grows only between start and
// finish and outside pauses. OnLevelRestarted goes on from the old value, 1.0 to 1.5, while
// OnLevelStarted sets it back to zero.
TEST(LevelScopeTest, RunDurationCountsScaledTimeWhileALevelRuns) {
  TimerTestWorld w;
  platform::Time::SetTimeScale(0.5f);
  w.engine.RunFrames(60);
  EXPECT_EQ(w.timers.RunDuration(), 0.0f);
  w.timers.OnLevelStarted();
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.RunDuration(), 0.5f, 1e-4f);
  w.timers.OnLevelPaused(true, false);
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.RunDuration(), 0.5f, 1e-4f);
  w.timers.OnLevelPaused(false, false);
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.RunDuration(), 1.0f, 1e-4f);
  w.timers.OnLevelFinished(true);
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.RunDuration(), 1.0f, 1e-4f);
  w.timers.OnLevelRestarted();
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.RunDuration(), 1.5f, 1e-4f);
  w.timers.OnLevelStarted();
  EXPECT_EQ(w.timers.RunDuration(), 0.0f);
  // Session and between-save totals count every frame's scaled step.
  EXPECT_NEAR(w.timers.SessionDuration(), 6.0f * 0.5f, 1e-3f);
  EXPECT_NEAR(w.timers.BetweenSaveDuration(), 6.0f * 0.5f, 1e-3f);
  // Resets one total and not the other: after a seventh block the session stands at 3.5 s and the
  // between-save time at 0.5 s.
  w.timers.SetBetweenSaveDuration(0.0f);
  w.engine.RunFrames(60);
  EXPECT_NEAR(w.timers.BetweenSaveDuration(), 0.5f, 1e-4f);
  EXPECT_NEAR(w.timers.SessionDuration(), 7.0f * 0.5f, 1e-3f);
}

// ---- Registration details ----

TEST(TimerUtilityTest, RegisteringKeepsTheTimerObjectAsItIs) {
  TimerTestWorld w;
  auto timer =
      std::make_shared<CountdownTimer>("kept", 1.0f, CountdownScope::Game, false, w.Done("kept"));
  // Registering must not restart the countdown from its 1 s duration: 0.09 s is 5.4 steps, so
  // completion comes on frame 6.
  timer->SetRemaining(0.09f);
  EXPECT_EQ(w.timers.RegisterTimer(timer), "kept");
  w.engine.RunFrames(6);
  EXPECT_EQ(w.DoneFrame("kept"), 6);
  // An obsolete timer registered as it is leaves at the first tick without completing.
  timer->SetRemaining(0.0f);
  w.timers.RegisterTimer(timer);
  w.engine.RunFrames(5);
  EXPECT_EQ(w.Of("done").size(), 1u);
  EXPECT_THROW(w.timers.RegisterTimer(std::shared_ptr<CountdownTimer>()), std::invalid_argument);
}

TEST(TimerUtilityTest, RegisteredTimersGetFreshIds) {
  TimerTestWorld w;
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i)
    ids.push_back(Register(w, i % 2 ? List::Real : List::Scaled, 1, "t"));
  for (const auto& id : ids)
    EXPECT_FALSE(id.empty());
  // Sorting comes first because std::unique drops only neighbouring duplicates. The distance to
  // its result is the number of distinct ids.
  std::sort(ids.begin(), ids.end());
  EXPECT_GE(std::unique(ids.begin(), ids.end()) - ids.begin(), 15);
}

// A null persistent timer is tolerated and answered with an empty id, unlike in RegisterTimer,
// which throws. The frames run afterwards show that no null entry was listed.
TEST(TimerUtilityTest, AbsentPersistentTimerGivesAnEmptyId) {
  TimerTestWorld w;
  EXPECT_EQ(w.timers.RegisterPersistentTimer(nullptr), "");
  w.engine.RunFrames(2);
  EXPECT_TRUE(w.events.empty());
}

// ---- Instance ----

TEST(InstanceTest, AbsentWithoutAnEngineOrALoadedService) {
  EXPECT_EQ(TimerUtility::Instance(), nullptr);
  platform::Engine engine;
  engine.sceneManager().CreateScene("Init");
  const std::size_t objects = engine.objectCount();
  EXPECT_EQ(TimerUtility::Instance(), nullptr);
  EXPECT_EQ(engine.objectCount(), objects) << "Instance must never create the service";
}

TEST(InstanceTest, FindsTheLoadedServiceAndFollowsItsReplacement) {
  platform::Engine engine;
  auto& init = engine.sceneManager().CreateScene("Init");
  // An object without the component comes first in the scene, so the search has to pass over it.
  engine.CreateGameObject("Other", &init);
  auto& first = engine.CreateGameObject("Timers", &init).AddComponent<TimerUtility>();
  EXPECT_EQ(TimerUtility::Instance(), &first);
  EXPECT_EQ(TimerUtility::Instance(), &first);
  engine.Destroy(first.gameObject());
  // The frame lets the destruction take effect. Instance must then return null and not a pointer
  // to the destroyed component, and later find a replacement even in a different scene.
  engine.RunFrame();
  EXPECT_EQ(TimerUtility::Instance(), nullptr);
  auto& other = engine.sceneManager().CreateScene("Other");
  auto& second = engine.CreateGameObject("Timers", &other).AddComponent<TimerUtility>();
  EXPECT_EQ(TimerUtility::Instance(), &second);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
