// The main-thread cost of logging an analytics event, against a plain push of the same event
// into a bounded queue (std::deque, the oldest dropped past the client's ring size), measured in
// the same run and reported as a ratio (goal: at most 2), with the heap allocations per event on
// the main thread (goal: the event's own only, the one node of its property map).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/services/AmplitudeClient.h"
#include "tests/support/AllocationCounter.h"

namespace {

// The worker sends nowhere: the benchmark is about the main thread.
class AcceptingTransport final : public platform::HttpTransport {
 public:
  void Start(const std::string&, std::string, std::chrono::milliseconds) override {
    started_ = true;
  }
  std::optional<platform::HttpResponse> Poll() override {
    if (!std::exchange(started_, false)) return std::nullopt;
    return platform::HttpResponse{200, "{}", {}, {}};
  }
  void Abort() override { started_ = false; }
  void Wait(std::chrono::milliseconds) override {}

 private:
  bool started_ = false;
};

// Below the client's wake-up threshold, so the worker sleeps while a block is logged and every
// allocation counted is the main thread's.
constexpr int kBlock = static_cast<int>(platform::AmplitudeClient::kFlushQueueSize) - 1;

struct PlainRecord {
  std::string type;
  platform::AmplitudeProperties properties;
  std::int64_t timeMs, sessionId, eventId;
};

void BM_PlainQueuePush(benchmark::State& state) {
  std::deque<PlainRecord> queue;
  std::int64_t id = 0;
  std::size_t allocations = 0;
  int inBlock = 0;
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    queue.push_back(PlainRecord{
        "ROCKET_COUNT_ON_LEVEL_END",
        platform::AmplitudeProperties{{"Rocket_Count_On_Level_End", std::int64_t{3}}}, 1, 1, ++id});
    // Bounded like the client's ring: the oldest event goes when it is full.
    if (queue.size() > platform::AmplitudeClient::kRingCapacity) queue.pop_front();
    allocations += vantor::testing::AllocationCount() - before;
    if (++inBlock == kBlock) {
      state.PauseTiming();
      inBlock = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs/event"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_ClientLogEvent(benchmark::State& state) {
  // The worker writes its queue file before each send: on a RAM disk where there is one, so
  // the disk does not set the pace of the untimed part. One directory per process.
  const std::filesystem::path ramDisk = "/dev/shm";
  const auto dir =
      (std::filesystem::is_directory(ramDisk) ? ramDisk : std::filesystem::temp_directory_path()) /
      ("vantor-bench-analytics-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto clock = std::make_shared<platform::ManualServiceClock>();
  platform::AmplitudeClient::Options options;
  options.dataDirectory = dir;
  options.serverUrl = "http://127.0.0.1:1/2/httpapi";
  options.clock = clock;
  options.transport = std::make_unique<AcceptingTransport>();
  platform::AmplitudeClient client(std::move(options));
  client.SetLogging(false);
  client.Init("bench-key");
  clock->WaitForIdleWorker();
  std::size_t allocations = 0;
  int inBlock = 0;
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    client.LogEvent("ROCKET_COUNT_ON_LEVEL_END",
                    platform::AmplitudeProperties{{"Rocket_Count_On_Level_End", std::int64_t{3}}});
    allocations += vantor::testing::AllocationCount() - before;
    if (++inBlock == kBlock) {
      state.PauseTiming();
      clock->Advance(platform::AmplitudeClient::kFlushIntervalMs);
      clock->WaitForIdleWorker();
      inBlock = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs/event"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  client.Shutdown();
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_PlainQueuePush);
BENCHMARK(BM_ClientLogEvent);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      else if (run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : medians_)
      times_[name] = time;
    if (times_.count("BM_PlainQueuePush") && times_.count("BM_ClientLogEvent"))
      std::printf("ratio: LogEvent / plain queue push = %.3f (goal: at most 2)\n",
                  times_["BM_ClientLogEvent"] / times_["BM_PlainQueuePush"]);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
