#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/consent/ContextScreenManager.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/support/AllocationCounter.h"

namespace vantor::testing {
namespace {

const std::string kAssets = std::string(VANTOR_SOURCE_DIR) + "/assets";

struct Ride {
  long frames = 0;
  long consentFrames = 0;
  std::size_t allocations = 0;
  bool completed = false;
};

// Level `index` of the game's own content, autoplayed from the frame after its start to the frame
// of its result, counting heap allocations. The app taps start only once the consent step is over;
// this world starts at once, so the step's end (which starts the analytics clients) can land in
// the level, and its frame is left out.
Ride RideLevel(int index) {
  GameWorld world(kAssets, nullptr, 1, index);
  bool started = false, ended = false;
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(&world,
                                                                [&](int) { started = true; });
  tarvo::Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(&world,
                                                                         [&] { ended = started; });
  bool consentEnded = false;
  tarvo::Vantor::Gameplay::ContextScreenManager::OnATTInitializationCompleted.Subscribe(
      &world, [&] { consentEnded = true; });
  while (!started && world.engine.time().time < 60.0)
    world.Frame();
  Ride ride;
  const double start = world.engine.time().time;
  while (!ended && world.engine.time().time < start + 300.0) {
    consentEnded = false;
    const std::size_t before = AllocationCount();
    world.Frame();
    const std::size_t made = AllocationCount() - before;
    ++ride.frames;
    if (consentEnded)
      ++ride.consentFrames;
    else
      ride.allocations += made;
  }
  ride.completed = ended;
  return ride;
}

// Panels opening, particles returning to their pools, rockets stacked and launched, the result
// timer: none of it may reach the heap once the level runs, in the first game of the process as
// in a later one.
TEST(LevelAllocationTest, AFullLevelAllocatesNothingAfterItsFirstFrame) {
  constexpr int kFullLevel = 3;  // Level_4: stack, attack zones, barrels, containers, the finish
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE("game " + std::to_string(game + 1));
    const Ride ride = RideLevel(kFullLevel);
    ASSERT_TRUE(ride.completed);
    EXPECT_GT(ride.frames, 600);
    EXPECT_LE(ride.consentFrames, 1);
    EXPECT_EQ(ride.allocations, 0u) << "over " << ride.frames << " frames";
  }
}

}  // namespace
}  // namespace vantor::testing
