/*
 * Checks LevelTally's measurements of the running process and the report it prints over a run of
 * levels. The tally hears results through the static LevelEvents, so the helper only has to
 * trigger them and no level is played. Resource lines appear from level 100 on, which is why the
 * runs are 150 and 99 levels long.
 */
#include "game/autoplay/LevelTally.h"

#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "commons/levels/LevelEvents.h"
#include "platform/core/Engine.h"

namespace vantor::app {
namespace {

using tarvo::Commons::Levels::LevelEvents;

TEST(LevelTallyResources, MeasuresResidentMemoryAndCountsAnOpenedFile) {
  const LevelTally::Resources before = LevelTally::Measure();
  EXPECT_GT(before.residentKiB, 0);
  EXPECT_GE(before.openFiles, 3) << "standard input, output and error";
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const LevelTally::Resources open = LevelTally::Measure();
  // Closed before any check, so that the last measurement must be back at the first count.
  std::fclose(file);
  EXPECT_EQ(open.openFiles, before.openFiles + 1);
  EXPECT_EQ(LevelTally::Measure().openFiles, before.openFiles);
}

// A run of `levels` results, all completed; what the tally printed.
std::string Tally(int levels) {
  platform::Engine engine;
  std::ostringstream out;
  {
    // The inner scope destroys the tally before the text is read, so anything it prints on
    // destruction is included, and the engine outlives it.
    LevelTally tally(engine.sceneManager(), levels, out);
    for (int i = 0; i < levels; ++i)
      LevelEvents::TriggerLevelResulted(i, true);
    EXPECT_TRUE(tally.allCompleted());
  }
  return out.str();
}

TEST(LevelTallyResources, ALongRunPrintsTheResourcesAtLevelOneHundredAndAtItsLast) {
  const std::string out = Tally(150);
  const std::size_t early = out.find("resources at level 100: ");
  const std::size_t last = out.find("resources at level 150: ");
  ASSERT_NE(early, std::string::npos) << out;
  ASSERT_NE(last, std::string::npos) << out;
  // Results are triggered with indices from 0, so the 150th line names level 149. Both resource
  // lines come after it, the one for level 100 included.
  EXPECT_LT(out.find("150: level 149 "), early) << "after the last level's line";
  EXPECT_LT(early, last);
  EXPECT_NE(out.find(" KiB resident, "), std::string::npos);
  EXPECT_NE(out.find("resident memory changed by "), std::string::npos);
  EXPECT_NE(out.find(" % from level 100 to level 150"), std::string::npos);
}

TEST(LevelTallyResources, AShortRunPrintsOnlyItsLevels) {
  // One level short of the first resource line.
  const std::string out = Tally(99);
  EXPECT_EQ(out.find("resources"), std::string::npos) << out;
  EXPECT_NE(out.find("99: level 98 "), std::string::npos) << out;
}

}  // namespace
}  // namespace vantor::app
