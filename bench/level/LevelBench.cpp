// The game's own levels played headless by the autopilot, in this process, on one core:
// - the full level (Level_4) from its start to its result: game seconds simulated per wall
//   second, the autopilot's share of the wall time, and heap allocations per frame, over all
//   frames of the ride and over the frames in which rockets were launched, hit or obstacles
//   exploded;
//   with VANTOR_ALLOCATION_BACKTRACES set, every allocation of a measured frame prints a
//   backtrace to stderr;
// - 200 levels in a row: resident memory after 10 and after 200 levels, and their ratio.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <execinfo.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "game/autoplay/Autopilot.h"
#include "platform/log/Log.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvo::Vantor::Gameplay::DamageableEvents;
using tarvo::Vantor::Gameplay::RocketEvents;
using vantor::testing::AllocationCount;
using vantor::testing::GameWorld;

// VANTOR_BENCH_CONTENT plays another content root (to compare content changes in one build).
const std::string kAssets = std::getenv("VANTOR_BENCH_CONTENT") != nullptr
                                ? std::getenv("VANTOR_BENCH_CONTENT")
                                : std::string(VANTOR_SOURCE_DIR) + "/assets";
constexpr int kFullLevel = 3;  // Level_4

// The autopilot, timed.
class TimedAutopilot final : public platform::input::InputSource {
 public:
  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override {
    const auto start = Clock::now();
    pilot.Poll(gameTime, out);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  bool SupportsTouch() const override { return true; }
  vantor::app::Autopilot pilot;
  double seconds = 0.0;
};

void PrintBacktrace(std::size_t size) {
  void* frames[24];
  const int depth = backtrace(frames, 24);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "allocation of %zu bytes:\n", size);
  if (write(STDERR_FILENO, line, static_cast<std::size_t>(length)) < 0) return;
  backtrace_symbols_fd(frames + 1, depth - 1, STDERR_FILENO);
}

vantor::testing::AllocationHook BacktraceHook() {
  if (std::getenv("VANTOR_ALLOCATION_BACKTRACES") == nullptr) return nullptr;
  void* warm[2];
  backtrace(warm, 2);  // loads the unwinder before the first measured frame
  return &PrintBacktrace;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Ride {
  double gameSeconds = 0.0, wallSeconds = 0.0, autopilotSeconds = 0.0;
  long frames = 0, busyFrames = 0, framesWithAllocations = 0;
  std::size_t allocations = 0, busyAllocations = 0, mostInAFrame = 0;
  bool completed = false;
};

// Plays the full level once, from the frame after its start to its result.
Ride PlayFullLevel() {
  auto source = std::make_unique<TimedAutopilot>();
  TimedAutopilot& timed = *source;
  GameWorld world(kAssets, std::move(source), 1, kFullLevel);
  bool started = false, ended = false;
  int events = 0;
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(&world,
                                                                [&](int) { started = true; });
  auto end = [&] { ended = true; };
  tarvo::Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(&world, end);
  tarvo::Commons::Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(&world, end);
  RocketEvents::OnRocketLaunched.Subscribe(&world, [&](std::int32_t) { ++events; });
  RocketEvents::OnRocketHit.Subscribe(&world, [&](auto) { ++events; });
  DamageableEvents::OnExplosion.Subscribe(&world, [&](const glm::vec3&) { ++events; });
  DamageableEvents::OnObstacleDestroyed.Subscribe(&world, [&](auto) { ++events; });
  while (!started && world.engine.time().time < 60.0)
    world.Frame();
  Ride ride;
  const double gameStart = world.engine.time().time;
  const double autopilotStart = timed.seconds;
  const vantor::testing::AllocationHook hook = BacktraceHook();
  while (!ended && world.engine.time().time < gameStart + 600.0) {
    const int eventsBefore = events;
    const std::size_t before = AllocationCount();
    const auto wallStart = Clock::now();
    vantor::testing::SetAllocationHook(hook);
    world.Frame();
    vantor::testing::SetAllocationHook(nullptr);
    ride.wallSeconds += std::chrono::duration<double>(Clock::now() - wallStart).count();
    const std::size_t made = AllocationCount() - before;
    ++ride.frames;
    ride.allocations += made;
    ride.framesWithAllocations += made > 0 ? 1 : 0;
    ride.mostInAFrame = std::max(ride.mostInAFrame, made);
    if (events != eventsBefore) {
      ++ride.busyFrames;
      ride.busyAllocations += made;
    }
  }
  ride.gameSeconds = world.engine.time().time - gameStart;
  ride.autopilotSeconds = timed.seconds - autopilotStart;
  ride.completed = !world.results.empty() || ended;
  for (const auto& r : world.results)
    ride.completed = ride.completed && r.success;
  return ride;
}

void BM_FullLevel_Autopilot(benchmark::State& state) {
  Ride total;
  for (auto _ : state) {
    const Ride r = PlayFullLevel();
    total.gameSeconds += r.gameSeconds;
    total.wallSeconds += r.wallSeconds;
    total.autopilotSeconds += r.autopilotSeconds;
    total.frames += r.frames;
    total.busyFrames += r.busyFrames;
    total.framesWithAllocations += r.framesWithAllocations;
    total.allocations += r.allocations;
    total.busyAllocations += r.busyAllocations;
    total.mostInAFrame = std::max(total.mostInAFrame, r.mostInAFrame);
    if (!r.completed) state.SkipWithError("the autopilot did not complete the full level");
  }
  const auto frames = static_cast<double>(std::max(1L, total.frames));
  state.counters["game_s_per_wall_s"] = total.gameSeconds / total.wallSeconds;
  state.counters["autopilot_share"] = total.autopilotSeconds / total.wallSeconds;
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / frames;
  state.counters["frames_with_allocs"] = static_cast<double>(total.framesWithAllocations) / frames;
  state.counters["allocs_per_busy_frame"] =
      total.busyFrames > 0
          ? static_cast<double>(total.busyAllocations) / static_cast<double>(total.busyFrames)
          : 0.0;
  state.counters["allocs_per_quiet_frame"] =
      total.frames > total.busyFrames
          ? static_cast<double>(total.allocations - total.busyAllocations) /
                static_cast<double>(total.frames - total.busyFrames)
          : 0.0;
  state.counters["most_allocs_in_a_frame"] = static_cast<double>(total.mostInAFrame);
}
BENCHMARK(BM_FullLevel_Autopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory once every level of the cycle has been played (the first 40 results cover
// the twenty levels at least once), and again 200 levels later.
void BM_Levels_Memory(benchmark::State& state) {
  for (auto _ : state) {
    GameWorld world(kAssets);
    world.Play(40, 1e9);
    const long warm = ResidentKilobytes();
    world.Play(240, 1e9);
    const long later = ResidentKilobytes();
    int completed = 0;
    for (const auto& r : world.results)
      completed += r.success ? 1 : 0;
    state.counters["levels"] = static_cast<double>(world.results.size());
    state.counters["completed"] = completed;
    state.counters["rss_kb_after_40"] = static_cast<double>(warm);
    state.counters["rss_kb_after_240"] = static_cast<double>(later);
    state.counters["rss_240_over_40"] = static_cast<double>(later) / static_cast<double>(warm);
  }
}
BENCHMARK(BM_Levels_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "\nratios: game_s_per_wall_s is game time over wall time (goal >= 500), rss_240_over_40 "
      "resident memory after 240 levels over after 40 (goal <= 1.05)\n");
  benchmark::Shutdown();
  return 0;
}
