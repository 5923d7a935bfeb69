// Generated levels: the time to generate and check one, against the game time of its ride, and
// resident memory over a long run of them.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>

#include "game/checks/GeneratedLevels.h"
#include "platform/log/Log.h"

namespace {

namespace fs = std::filesystem;
using vantor::app::GeneratedLevels;
using vantor::app::GeneratedLevelsOptions;

GeneratedLevelsOptions Options() {
  platform::log::SetConsoleLevel(platform::log::Level::Error);
  GeneratedLevelsOptions o;
  o.contentRoot = fs::path(VANTOR_SOURCE_DIR) / "assets";
  o.scratch = fs::temp_directory_path() / ("vantor-bench-generated-" + std::to_string(::getpid()));
  return o;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One level offered per iteration, with the candidates rejected on the way.
void BM_GenerateAndCheckOneLevel(benchmark::State& state) {
  GeneratedLevels generated(Options());
  std::ostringstream log;
  int number = 21, tries = 0;
  double rideSeconds = 0.0, wallSeconds = 0.0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const auto level = generated.Next(11, number++, log);
    wallSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!level) {
      state.SkipWithError("no candidate passed");
      break;
    }
    tries += level->tries;
    rideSeconds += level->check.seconds;
  }
  const double levels = static_cast<double>(number - 21);
  state.counters["ms_per_level"] = 1000.0 * wallSeconds / levels;
  state.counters["candidates_per_level"] = tries / levels;
  state.counters["ride_s_per_wall_s"] = rideSeconds / wallSeconds;
}
BENCHMARK(BM_GenerateAndCheckOneLevel)->Unit(benchmark::kMillisecond)->Iterations(50);

// Resident memory after 1,000 levels in a row over that after the first 100.
void BM_GeneratedLevels_Memory(benchmark::State& state) {
  for (auto _ : state) {
    GeneratedLevels generated(Options());
    std::ostringstream log;
    long warm = 0;
    for (int i = 0; i < 1000; ++i) {
      generated.Next(13, 21 + i, log);
      log.str("");
      if (i == 99) warm = ResidentKilobytes();
    }
    const long later = ResidentKilobytes();
    state.counters["rss_kb_after_100"] = static_cast<double>(warm);
    state.counters["rss_kb_after_1000"] = static_cast<double>(later);
    state.counters["rss_1000_over_100"] = static_cast<double>(later) / static_cast<double>(warm);
  }
}
BENCHMARK(BM_GeneratedLevels_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
