/*
 * Runs a TimeoutHandler against the timer service on a virtual clock and checks on which frame its
 * callback comes, with which label, and what the time-out flag says afterwards. The handler is
 * armed with Set and disarmed with Reset, and it can be used again after either. Set needs a
 * loaded service, which TimerTestWorld supplies; the last test leaves it out on purpose.
 */
#include "commons/timer/TimeoutHandler.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/commons/timer/TimerTestWorld.h"

namespace tarvo::Commons::Utility {
namespace {

using ::testing::ElementsAre;
using testing::TimerTestWorld;

struct TimeoutCase {
  const char* name;
  friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
  float delay;  // seconds of scaled time
  float timeScale;
  int resetAtFrame;    // 0: never reset
  std::int64_t frame;  // frame of the time-out, -1 for none
  // False although a time-out came, if a later reset cleared the flag.
  bool timedOutAtEnd;
};

class TimeoutHandlerTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutHandlerTest, TimesOutAfterTheDelayUnlessResetFirst) {
  const TimeoutCase& c = GetParam();
  TimerTestWorld w;
  platform::Time::SetTimeScale(c.timeScale);
  std::vector<std::pair<std::string, std::int64_t>> timeouts;
  TimeoutHandler handler(c.delay, [&](const std::string& label) {
    timeouts.emplace_back(label, platform::Time::FrameCount());
  });
  handler.Set("load-ad");
  for (int frame = 1; frame <= 300; ++frame) {
    w.engine.RunFrame();
    // The reset comes after the frame has run, so a time-out due on that same frame would still be
    // delivered.
    if (frame == c.resetAtFrame) handler.Reset();
  }
  if (c.frame < 0) {
    EXPECT_TRUE(timeouts.empty());
    EXPECT_FALSE(handler.HasTimedOut());
    return;
  }
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(timeouts[0].first, "load-ad");
  EXPECT_EQ(timeouts[0].second, c.frame);
  EXPECT_EQ(handler.HasTimedOut(), c.timedOutAtEnd);
}

// Delays lie off the frame boundaries so that the frame is exact: 1.49 s is 89.4 steps and ends on
// frame 90, while 0.99 s at half speed is 118.8 steps and ends on frame 119.
INSTANTIATE_TEST_SUITE_P(Cases, TimeoutHandlerTest,
                         ::testing::Values(TimeoutCase{"NoReset", 1.49f, 1.0f, 0, 90, true},
                                           TimeoutCase{"ScaledTime", 0.99f, 0.5f, 0, 119, true},
                                           TimeoutCase{"ResetBefore", 1.49f, 1.0f, 60, -1, false},
                                           TimeoutCase{"ResetAfterClearsTheFlag", 1.49f, 1.0f, 120,
                                                       90, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeoutHandlerReuseTest, ResetClearsTheFlagAndSetRearmsWithANewLabel) {
  TimerTestWorld w;
  std::vector<std::string> labels;
  TimeoutHandler handler(0.49f, [&](const std::string& label) { labels.push_back(label); });
  handler.Set("first");
  w.engine.RunFrames(30);
  EXPECT_TRUE(handler.HasTimedOut());
  handler.Reset();
  EXPECT_FALSE(handler.HasTimedOut());
  handler.Set("second");
  // 0.49 s is 29.4 steps, so the flag must still be down after 29 frames and up after the 30th.
  w.engine.RunFrames(29);
  EXPECT_FALSE(handler.HasTimedOut());
  w.engine.RunFrames(1);
  EXPECT_TRUE(handler.HasTimedOut());
  // Set without an argument passes an empty label to the callback.
  handler.Set();
  w.engine.RunFrames(30);
  EXPECT_THAT(labels, ElementsAre("first", "second", ""));
}

// A time-out set at frame 0, then, 20 frames later, reset or not, then set again.
struct RearmCase {
  const char* name;
  friend void PrintTo(const RearmCase& c, std::ostream* os) { *os << c.name; }
  bool reset;
  int framesBetween;   // frames between the reset and the second Set
  std::int64_t frame;  // the one time-out
};

class TimeoutRearmTest : public ::testing::TestWithParam<RearmCase> {};

// The first Set alone would time out on frame 30. Its label must not appear, and the delay must
// start afresh at the second Set.
TEST_P(TimeoutRearmTest, TheSecondSetCountsItsFullDelayOnce) {
  const RearmCase& c = GetParam();
  TimerTestWorld w;
  std::vector<std::int64_t> frames;
  std::vector<std::string> labels;
  TimeoutHandler handler(0.49f, [&](const std::string& label) {
    frames.push_back(platform::Time::FrameCount());
    labels.push_back(label);
  });
  handler.Set("first");
  w.engine.RunFrames(20);
  if (c.reset) handler.Reset();
  w.engine.RunFrames(c.framesBetween);
  handler.Set("second");
  w.engine.RunFrames(60);
  // 0.49 s take 30 frames from the second Set; an earlier entry never adds a second count.
  EXPECT_THAT(frames, ElementsAre(c.frame));
  EXPECT_THAT(labels, ElementsAre("second"));
  EXPECT_TRUE(handler.HasTimedOut());
}

// The expected frame is 20 + framesBetween + 30, so one frame between reset and Set gives 51 and
// none gives 50.
INSTANTIATE_TEST_SUITE_P(Cases, TimeoutRearmTest,
                         ::testing::Values(RearmCase{"SetAFrameAfterReset", true, 1, 51},
                                           RearmCase{"SetInTheFrameOfReset", true, 0, 50},
                                           RearmCase{"SetAgainWhileRunning", false, 0, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeoutHandlerReuseTest, WithoutCallbackOnlyTheFlagChanges) {
  TimerTestWorld w;
  TimeoutHandler handler(0.1f, {});
  handler.Set("x");
  w.engine.RunFrames(10);
  EXPECT_TRUE(handler.HasTimedOut());
}

// The callback captures a local by reference, and the service outlives the handler. The 0.1 s are
// about 6 frames and the handler goes after 2, so the countdown is still pending when it is
// destroyed.
TEST(TimeoutHandlerReuseTest, DestroyedHandlerNeverCallsBack) {
  TimerTestWorld w;
  int calls = 0;
  {
    TimeoutHandler handler(0.1f, [&](const std::string&) { ++calls; });
    handler.Set("gone");
    w.engine.RunFrames(2);
  }
  w.engine.RunFrames(30);
  EXPECT_EQ(calls, 0);
}

TEST(TimeoutHandlerReuseTest, SetNeedsALoadedService) {
  // A bare engine has no timer service. Set cannot register its countdown and throws, while Reset
  // has nothing to stop and must stay harmless.
  platform::Engine engine;
  TimeoutHandler handler(1.0f, {});
  EXPECT_THROW(handler.Set("x"), std::logic_error);
  EXPECT_NO_THROW(handler.Reset());
}

}  // namespace
}  // namespace tarvo::Commons::Utility
