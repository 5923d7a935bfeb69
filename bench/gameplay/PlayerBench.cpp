// The player riding a level built in code — a 200 m track with 30 rockets and three attack zones
// of containers — against the same level without the player, measured in the same run: game
// seconds simulated per wall second, and heap allocations per frame, over all frames and over
// the frames in which nothing was collected, launched, hit or removed.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/log/Log.h"
#include "tests/game/player/PlayerTestWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using tarvo::Vantor::Gameplay::BezierSpline;
using tarvo::Vantor::Gameplay::GameLayers;
using tarvo::Vantor::Gameplay::GameplayEvents;
using tarvo::Vantor::Gameplay::RocketEvents;
using tarvo::Vantor::Gameplay::testing::FakeObstacle;
using tarvo::Vantor::Gameplay::testing::PlayerTestWorld;

constexpr float kLength = 200.0f;

void BuildLevel(PlayerTestWorld& world) {
  // Three groups of ten rockets, 1.5 m apart within a group and 60 m from one group to the next:
  // rocket 0 lies at 5 m, rocket 9 at 18.5 m, rocket 10 at 65 m and rocket 29 at 138.5 m.
  for (int i = 0; i < 30; ++i)
    world.MakeRocket(
        {0.0f, 0.0f,
         5.0f + 1.5f * static_cast<float>(i % 10) + 60.0f * static_cast<float>(i / 10)});
  // Each zone is 25 m long between its two phase changers and begins after a rocket group. The
  // first runs from 25 to 50 m with containers at 33, 38, 43 and 48 m; the last ends at 170 m,
  // within the 200 m track.
  for (int zone = 0; zone < 3; ++zone) {
    const float start = 25.0f + 60.0f * static_cast<float>(zone);
    world.MakePhaseChanger({0.0f, 0.5f, start});
    world.MakePhaseChanger({0.0f, 0.5f, start + 25.0f});
    for (int k = 0; k < 4; ++k)
      world
          .MakeObstacle("Container", {0.0f, 0.5f, start + 8.0f + 5.0f * static_cast<float>(k)},
                        GameLayers::CONTAINER, {4.0f, 2.0f, 0.2f})
          .vanishOnHit = true;
  }
}

// Holds either one ride or the sum of several. It keeps plain totals, and Report does the
// dividing, so rides can be added field by field. Quiet frames are also counted in frames, and
// their allocations in allocations.
struct LevelRun {
  double gameSeconds = 0.0;
  double wallSeconds = 0.0;
  int frames = 0;
  int quietFrames = 0;
  std::size_t allocations = 0;
  std::size_t quietAllocations = 0;
};

// Rides the level from the first touch to its end (withPlayer), or runs as many frames of the
// same scene without a rider.
LevelRun RideOnce(bool withPlayer, int framesWithoutPlayer) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(kLength);
  BuildLevel(world);
  // All four signals raise the same counter, since the loop only needs to know whether it moved
  // during a frame.
  int events = 0;
  GameplayEvents::OnRocketCollected.Subscribe(&events, [&] { ++events; });
  GameplayEvents::OnAttackPhaseUpdated.Subscribe(&events, [&](bool) { ++events; });
  RocketEvents::OnRocketLaunched.Subscribe(&events, [&](std::int32_t) { ++events; });
  RocketEvents::OnRocketHit.Subscribe(&events, [&](auto) { ++events; });
  tarvo::Vantor::Gameplay::VantorPlayerEntity* player = nullptr;
  if (withPlayer) {
    player = &world.Prepare(&track, 0.0f, 2.0f);
    player->HandleDragStart({0.0f, 0.0f});
  }
  // Two frames run before anything is measured, with or without a rider. The start time is read
  // after them, so they do not count as game seconds.
  world.engine.RunFrames(2);
  LevelRun run;
  std::vector<tarvo::Vantor::Gameplay::Rocket*> rockets;
  rockets.reserve(64);
  world.engine.FindObjectsOfType(rockets);
  std::size_t rocketCount = rockets.size();
  const double startTime = world.Now();
  // The ride ends at the first entry in world.events, which is separate from the local counter
  // events. Without a rider the loop runs exactly the number of frames asked for.
  while (withPlayer ? world.events.empty() : run.frames < framesWithoutPlayer) {
    const int eventsBefore = events;
    const auto wallStart = std::chrono::steady_clock::now();
    const std::size_t before = vantor::testing::AllocationCount();
    world.engine.RunFrame();
    // Taken straight after the frame, so the search for rockets below adds neither allocations nor
    // wall time to the result.
    const std::size_t made = vantor::testing::AllocationCount() - before;
    run.wallSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    run.allocations += made;
    // A rocket that expired in flight is gone without an event of its own.
    rockets.clear();
    world.engine.FindObjectsOfType(rockets);
    // Going from 30 rockets to 29 makes the frame a busy one even if no signal fired.
    const bool rocketGone = rockets.size() < rocketCount;
    rocketCount = rockets.size();
    if (events == eventsBefore && !rocketGone) {
      ++run.quietFrames;
      run.quietAllocations += made;
    }
    ++run.frames;
  }
  run.gameSeconds = world.Now() - startTime;
  return run;
}

// Carries the length of the last player ride over to the reference benchmark, so both cover the
// same number of frames. It stays 0 when the player benchmark has not run.
int g_playerFrames = 0;

// Divides the totals instead of averaging the rides' own ratios, so a longer ride weighs more. A
// run without any quiet frame reports 0 rather than dividing by zero.
void Report(benchmark::State& state, const LevelRun& total, int levels) {
  state.counters["game_s_per_wall_s"] = total.gameSeconds / total.wallSeconds;
  state.counters["frames_per_level"] = static_cast<double>(total.frames) / levels;
  state.counters["allocs_per_frame"] =
      static_cast<double>(total.allocations) / static_cast<double>(total.frames);
  state.counters["allocs_per_quiet_frame"] =
      total.quietFrames > 0
          ? static_cast<double>(total.quietAllocations) / static_cast<double>(total.quietFrames)
          : 0.0;
}

// An iteration is a whole level, including the building of its world. The reported milliseconds
// contain that setup, while the counters rest only on the frames measured in RideOnce.
void BM_Level_Player(benchmark::State& state) {
  LevelRun total;
  int levels = 0;
  for (auto _ : state) {
    const LevelRun run = RideOnce(true, 0);
    total.gameSeconds += run.gameSeconds;
    total.wallSeconds += run.wallSeconds;
    total.frames += run.frames;
    total.quietFrames += run.quietFrames;
    total.allocations += run.allocations;
    total.quietAllocations += run.quietAllocations;
    g_playerFrames = run.frames;
    ++levels;
  }
  Report(state, total, levels);
}
// A fixed iteration count adds "/iterations:5" to the benchmark's name, and main looks the result
// up under that full name.
BENCHMARK(BM_Level_Player)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Level_Reference(benchmark::State& state) {
  LevelRun total;
  int levels = 0;
  for (auto _ : state) {
    // Falls back to 1200 frames when no player ride has set the count, for example when a filter
    // selects only this benchmark.
    const LevelRun run = RideOnce(false, g_playerFrames > 0 ? g_playerFrames : 1200);
    total.gameSeconds += run.gameSeconds;
    total.wallSeconds += run.wallSeconds;
    total.frames += run.frames;
    total.quietFrames += run.quietFrames;
    total.allocations += run.allocations;
    total.quietAllocations += run.quietAllocations;
    ++levels;
  }
  Report(state, total, levels);
}
// Has to be registered after the player benchmark, because benchmarks run in the order of
// registration and this one needs g_playerFrames.
BENCHMARK(BM_Level_Reference)->Unit(benchmark::kMillisecond)->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Picks the speed from the counters, not from the library's own timing, which would include
      // building the level. Runs without this counter are passed over.
      const auto it = r.counters.find("game_s_per_wall_s");
      if (it != r.counters.end()) speed_[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints nothing if either benchmark did not run or the reference speed is not positive. The
  // result is measured over reference: 0.5 means the level with a player simulates half as many
  // game seconds per wall second.
  void Ratio(const char* label, const char* measured, const char* reference) const {
    const auto m = speed_.find(measured), r = speed_.find(reference);
    if (m == speed_.end() || r == speed_.end() || r->second <= 0.0) return;
    std::printf("%-60s %8.3f\n", label, m->second / r->second);
  }

 private:
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nratio (game seconds per wall second, player level over the same scene without "
      "a rider):\n");
  // Both names include the iteration suffix. If the Iterations value changes above without a
  // change here, the lookup fails and the ratio line is silently left out.
  reporter.Ratio("player level / reference", "BM_Level_Player/iterations:5",
                 "BM_Level_Reference/iterations:5");
  benchmark::Shutdown();
  return 0;
}
