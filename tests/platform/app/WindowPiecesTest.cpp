/*
 * Checks three small window helpers without opening a window, each fed its time by the test: the
 * path chosen for a screenshot, the moment the next frame is due, and a clock that can be paused.
 * Only the screenshot test touches the disk, in a temporary directory named after the process id
 * so that parallel runs do not share it.
 */
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/app/FramePacer.h"
#include "platform/app/Screenshot.h"
#include "platform/app/WindowClock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ScreenshotPath, IsStampedInUtcAndNeverNamesAFileThatExists) {
  const fs::path dir = fs::temp_directory_path() / ("vantor-shots-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // 2026-12-24 13:05:09 UTC.
  const auto at = std::chrono::system_clock::time_point(1798117509s);
  EXPECT_EQ(NextScreenshotPath(dir, at), dir / "screenshot-20261224-130509.png");
  // Shots in the same second take the next free number; the earlier files stay as they were.
  for (const char* expected : {"screenshot-20261224-130509.png", "screenshot-20261224-130509-2.png",
                               "screenshot-20261224-130509-3.png"}) {
    const fs::path path = NextScreenshotPath(dir, at);
    EXPECT_EQ(path.filename(), expected);
    // The shot must exist on disk before the next round, because the number is chosen from the
    // files already there.
    std::ofstream(path) << expected;
  }
  std::ifstream first(dir / "screenshot-20261224-130509.png");
  std::string content;
  first >> content;
  EXPECT_EQ(content, "screenshot-20261224-130509.png");
  EXPECT_EQ(NextScreenshotPath(dir, at + 1s).filename(), "screenshot-20261224-130510.png");
  fs::remove_all(dir);
}

TEST(FramePacer, NextFrameIsDueOnePeriodOnUnlessTheLastRanAWholeFrameLate) {
  using C = FramePacer::Clock;
  const C::duration period = 10ms;
  const C::time_point t0{};
  struct Case {
    const char* name;
    C::duration now;  // after the last due time
    C::duration due;  // next due time after the last
  };
  const Case cases[] = {
      {"early: one period on", 2ms, 10ms},
      {"on time", 10ms, 10ms},
      {"late by less than a frame: keeps the schedule", 15ms, 10ms},
      {"late by exactly a frame: keeps the schedule", 20ms, 10ms},
      {"late by more than a frame: starts afresh", 35ms, 35ms},
  };
  // Due times are offsets from the last one. With a 10 ms period, 15 ms still gives 10 ms, while
  // 35 ms is more than one period past due and gives 35 ms, so missed frames are not caught up.
  for (const Case& c : cases)
    EXPECT_EQ(FramePacer::NextDue(t0, t0 + c.now, period), t0 + c.due) << c.name;
}

TEST(WindowClock, StandsStillWhilePausedAndGoesOnWhereItStopped) {
  WindowClock::Steady::time_point now{};
  // The clock reads now by reference, so adding to the variable is what lets time pass.
  WindowClock clock([&] { return now; });
  EXPECT_FALSE(clock.IsVirtual());
  now += 2s;
  EXPECT_DOUBLE_EQ(clock.BeginFrame(), 2.0);
  clock.Pause();
  clock.Pause();  // a second pause does not move the mark
  now += 1min;
  EXPECT_TRUE(clock.paused());
  EXPECT_DOUBLE_EQ(clock.Now(), 2.0);
  clock.Resume();
  EXPECT_DOUBLE_EQ(clock.Now(), 2.0);
  now += 500ms;
  // 2 s before the pause plus 0.5 s after it; the paused minute is left out.
  EXPECT_DOUBLE_EQ(clock.BeginFrame(), 2.5);
  clock.Resume();  // not paused: nothing changes
  EXPECT_DOUBLE_EQ(clock.Now(), 2.5);
}

}  // namespace
}  // namespace platform
