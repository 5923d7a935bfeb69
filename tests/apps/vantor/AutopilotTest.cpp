/*
 * Plays the fixture levels in a `GameWorld` and judges the game by its recorded results. What
 * changes between the tests is the input source moved into the world: an autopilot wrapped to
 * record its events and allocations, a finger that taps without sliding, or the world's own
 * autopilot under different seeds. The world polls the source through the input module, frame by
 * frame, until enough results are in or game time runs out.
 */
#include "game/autoplay/Autopilot.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/Rigidbody.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/support/AllocationCounter.h"

namespace vantor::testing {
namespace {

using platform::input::InputEvent;
using platform::input::InputEventKind;

const std::string kContent =
    std::string(VANTOR_SOURCE_DIR) + "/tests/apps/vantor/fixtures/gameplay";

// The autopilot as the input module sees it, with what it sends and what polling it costs
// while it rides recorded.
class Watched final : public platform::input::InputSource {
 public:
  Watched() : pilot(std::make_unique<app::Autopilot>()) { sent.reserve(1 << 16); }
  void Poll(double gameTime, std::vector<InputEvent>& out) override {
    // The state before and after the poll sorts it: riding both times is a riding poll, and a
    // change from not riding to riding is a start. A poll in which the ride ends counts as
    // neither.
    const bool riding = pilot->riding();
    const std::size_t before = AllocationCount();
    // `out` may already hold events from elsewhere, so only those from this index on are the
    // pilot's. They are copied after the allocations are counted, which keeps the recording out of
    // the figures.
    const std::size_t first = out.size();
    pilot->Poll(gameTime, out);
    if (riding && pilot->riding()) {
      ++ridingPolls;
      ridingAllocations += AllocationCount() - before;
    } else if (!riding && pilot->riding()) {
      ++starts;
      startAllocations += AllocationCount() - before;
    }
    sent.insert(sent.end(), out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }
  bool SupportsTouch() const override { return true; }

  std::unique_ptr<app::Autopilot> pilot;
  std::vector<InputEvent> sent;
  std::size_t ridingPolls = 0, ridingAllocations = 0;
  // Polls that read a level and start riding it.
  std::size_t starts = 0, startAllocations = 0;
};

TEST(AutopilotTest, CompletesEveryFixtureLevelLikeAPlayer) {
  auto source = std::make_unique<Watched>();
  // Taken before the move, because `source` is null afterwards. The object lives on inside
  // `world`, whose own `autopilot` stays null when a source is passed in.
  Watched& watched = *source;
  GameWorld world(kContent, std::move(source));
  world.Play(2, 120.0);
  ASSERT_EQ(world.results.size(), 2u);
  for (const auto& r : world.results) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    EXPECT_TRUE(r.success);
    EXPECT_GE(r.rockets, 4) << "it picks up rockets";
    EXPECT_GE(r.obstacles, 1) << "it shoots what is in its way in the attack zones";
  }
  EXPECT_EQ(world.results[0].level, 0);
  EXPECT_EQ(world.results[1].level, 1);
  EXPECT_EQ(watched.pilot->blockedPlans(), 0);

  // One finger, pressed and slid a little at a time.
  int downs = 0, ups = 0;
  // Where the finger last was. A new press sets it afresh, so the distance between lifting and
  // pressing again is not taken for a slide.
  float x = 0.0f;
  for (const InputEvent& e : watched.sent) {
    EXPECT_EQ(e.pointerId, 0);
    EXPECT_NE(e.kind, InputEventKind::Key);
    if (e.kind == InputEventKind::Down) {
      ++downs;
      x = e.position.x;
    } else if (e.kind == InputEventKind::Up) {
      ++ups;
    } else {
      EXPECT_LE(std::abs(e.position.x - x), 20.0f) << "a slide, not a jump";
      x = e.position.x;
    }
  }
  EXPECT_GE(downs, 2);
  EXPECT_EQ(downs, ups);
  EXPECT_GT(watched.sent.size(), 100u);
  // Enough polls for the zero allocations below to mean something.
  EXPECT_GT(watched.ridingPolls, 1000u);
  EXPECT_EQ(watched.ridingAllocations, 0u);
  EXPECT_EQ(watched.starts, 2u);
  EXPECT_EQ(watched.startAllocations, 0u) << "reading a level uses the lists kept for it";
}

TEST(AutopilotTest, ATouchWithoutSteeringLosesTheLevelWithAStoneInTheMiddle) {
  // A finger that touches once a level starts and never slides.
  class Tapper final : public platform::input::InputSource {
   public:
    // The callback holds `this` in a static event, so the destructor has to unsubscribe it.
    Tapper() {
      tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(this,
                                                                    [this](int) { tap = true; });
    }
    ~Tapper() override { tarvo::Commons::Levels::LevelEvents::OnLevelStarted.UnsubscribeAll(this); }
    // The event only sets the flag, as events can be sent only from here. Clearing it gives one
    // press and lift for each level start, both at the same place, so nothing steers.
    void Poll(double t, std::vector<InputEvent>& out) override {
      if (!tap) return;
      tap = false;
      out.push_back({t, InputEventKind::Down, 0, {540.0f, 480.0f}, {}});
      out.push_back({t, InputEventKind::Up, 0, {540.0f, 480.0f}, {}});
    }
    bool SupportsTouch() const override { return true; }
    bool tap = false;
  };
  GameWorld world(kContent, std::make_unique<Tapper>());
  world.Play(1, 60.0);
  ASSERT_EQ(world.results.size(), 1u);
  EXPECT_FALSE(world.results[0].success);
}

TEST(AutopilotTest, TheSameSeedPlaysTheSameGameAndAnotherScattersDifferently) {
  // Where every body is a second after the first obstacle broke: fragments fly by random
  // pushes. And when the first level is won.
  auto play = [](std::uint32_t seed) {
    GameWorld world(kContent, nullptr, seed);
    double sampleAt = -1.0;
    // Only the first break sets the time: one at 12.0 s gives a sample in the first frame at or
    // after 13.0 s. The callback refers to locals of this call, and the world's destructor clears
    // it.
    tarvo::Vantor::Gameplay::DamageableEvents::OnObstacleDestroyed.Subscribe(&world, [&](auto) {
      if (sampleAt < 0.0) sampleAt = world.engine.time().time + 1.0;
    });
    std::vector<float> bodies;
    while (world.results.empty() && world.engine.time().time < 60.0) {
      world.Frame();
      // Waits for the sample time, then skips once `bodies` is filled, so the positions are taken
      // a single time.
      if (sampleAt < 0.0 || world.engine.time().time < sampleAt || !bodies.empty()) continue;
      std::vector<platform::Rigidbody*> found;
      world.engine.FindObjectsOfType(found);
      for (const platform::Rigidbody* b : found)
        for (int i = 0; i < 3; ++i)
          bodies.push_back(b->transform().position()[i]);
    }
    EXPECT_EQ(world.results.size(), 1u);
    if (!world.results.empty()) bodies.push_back(static_cast<float>(world.results[0].time));
    return bodies;
  };
  const auto first = play(7);
  // Three values a body and one result time: 31 values are ten bodies. This rules out runs that
  // ended before the sample was taken.
  ASSERT_GT(first.size(), 30u);
  EXPECT_EQ(first, play(7));
  EXPECT_NE(first, play(8));
}

}  // namespace
}  // namespace vantor::testing
