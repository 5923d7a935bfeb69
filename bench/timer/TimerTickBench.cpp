// Ticking 1,000 timers a frame: the timer service against naive timer lists that allocate their
// per-frame lists afresh, measured in the same run and reported as ratios, with the number of
// heap allocations per frame counted by a replaced global operator new.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "commons/timer/TimerUtility.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "tests/support/AllocationCounter.h"

namespace {

using tarvo::Commons::Utility::CountdownScope;
using tarvo::Commons::Utility::CountdownTimer;
using tarvo::Commons::Utility::TimerUtility;
using TimerPtr = std::shared_ptr<CountdownTimer>;

constexpr int kTimers = 1000;
constexpr float kFrame = 1.0f / 60.0f;

enum class Ticker { Service, NaiveFreshCompletions, NaiveRebuiltList };

// The service's walk, written the obvious way: a fresh completion list every frame and, for the
// second flavour, the surviving timers copied into a fresh list too.
class NaiveTimerList : public platform::Component {
 public:
  bool rebuildList = false;
  std::vector<TimerPtr> timers;

  void Add(const TimerPtr& timer) { timers.push_back(timer); }

 protected:
  void Update() override {
    const float dt = platform::Time::DeltaTime();
    std::vector<TimerPtr> completed;
    completed.reserve(4);  // what a fresh managed list starts with
    for (std::size_t i = timers.size(); i-- > 0;) {
      CountdownTimer& t = *timers[i];
      t.SetRemaining(t.Remaining() - dt);
      if (t.PercentCallback()) {
        const float d = t.Duration();
        t.PercentCallback()(t.Id(), (d - std::clamp(t.Remaining(), 0.0f, d)) / d);
      }
      if (t.Remaining() <= 0.0f && !t.Obsolete()) {
        t.SetObsolete(true);
        completed.push_back(timers[i]);
      }
    }
    if (rebuildList) {
      std::vector<TimerPtr> kept;
      kept.reserve(timers.size());
      for (const auto& t : timers)
        if (!t->Obsolete()) kept.push_back(t);
      timers.swap(kept);
    } else {
      std::erase_if(timers, [](const TimerPtr& t) { return t->Obsolete(); });
    }
    for (const auto& t : completed)
      if (t->Callback()) t->Callback()(t->Id());
  }
};

// An engine with one ticker and 1,000 timers, a quarter of them with progress callbacks. With
// churn, every timer completes once per 100 frames (10 a frame) and re-arms itself from its
// callback.
struct World {
  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Bench");
  TimerUtility* service = nullptr;
  NaiveTimerList* naive = nullptr;
  std::vector<TimerPtr> timers;
  std::size_t progressCalls = 0;
  std::size_t completions = 0;

  World(Ticker ticker, bool churn) {
    auto& go = engine.CreateGameObject("Timers", &scene);
    if (ticker == Ticker::Service) {
      service = &go.AddComponent<TimerUtility>();
    } else {
      naive = &go.AddComponent<NaiveTimerList>();
      naive->rebuildList = ticker == Ticker::NaiveRebuiltList;
    }
    const float duration = churn ? 100.0f * kFrame - 0.5f * kFrame : 1.0e9f;
    timers.reserve(kTimers);
    for (int k = 0; k < kTimers; ++k) {
      tarvo::Commons::Utility::ProgressCallback progress;
      if (k % 4 == 0) progress = [this](const std::string&, float) { ++progressCalls; };
      auto timer = std::make_shared<CountdownTimer>(
          "timer" + std::to_string(k), duration, CountdownScope::Game, false,
          [this, k](const std::string&) { Rearm(k); }, std::move(progress));
      if (churn) timer->SetRemaining(static_cast<float>(k % 100 + 1) * kFrame - 0.5f * kFrame);
      timers.push_back(timer);
      Register(timer);
    }
    engine.RunFrames(200);  // past Start, and lists and completion buffers at their sizes
  }

  void Register(const TimerPtr& timer) {
    if (service != nullptr)
      service->RegisterTimer(timer);
    else
      naive->Add(timer);
  }

  void Rearm(int k) {
    ++completions;
    timers[static_cast<std::size_t>(k)]->Reset();
    Register(timers[static_cast<std::size_t>(k)]);
  }
};

void RunTicks(benchmark::State& state, Ticker ticker, bool churn) {
  World world(ticker, churn);
  const std::size_t allocationsBefore = vantor::testing::AllocationCount();
  const std::size_t completionsBefore = world.completions;
  for (auto _ : state)
    world.engine.RunFrame();
  const auto allocations =
      static_cast<double>(vantor::testing::AllocationCount() - allocationsBefore);
  state.counters["allocs/tick"] =
      benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
  state.counters["completions/tick"] =
      benchmark::Counter(static_cast<double>(world.completions - completionsBefore),
                         benchmark::Counter::kAvgIterations);
  state.counters["timers/s"] = benchmark::Counter(static_cast<double>(kTimers),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  benchmark::DoNotOptimize(world.progressCalls);
}

// A frame of the same engine with no timers at all: what the frame loop costs by itself.
void BM_EmptyFrame(benchmark::State& state) {
  platform::Engine engine;
  auto& scene = engine.sceneManager().CreateScene("Bench");
  engine.CreateGameObject("Timers", &scene).AddComponent<TimerUtility>();
  engine.RunFrames(10);
  const std::size_t before = vantor::testing::AllocationCount();
  for (auto _ : state)
    engine.RunFrame();
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(vantor::testing::AllocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

void BM_Steady_Service(benchmark::State& s) {
  RunTicks(s, Ticker::Service, false);
}
void BM_Steady_NaiveFreshCompletions(benchmark::State& s) {
  RunTicks(s, Ticker::NaiveFreshCompletions, false);
}
void BM_Steady_NaiveRebuiltList(benchmark::State& s) {
  RunTicks(s, Ticker::NaiveRebuiltList, false);
}
void BM_Churn_Service(benchmark::State& s) {
  RunTicks(s, Ticker::Service, true);
}
void BM_Churn_NaiveFreshCompletions(benchmark::State& s) {
  RunTicks(s, Ticker::NaiveFreshCompletions, true);
}
void BM_Churn_NaiveRebuiltList(benchmark::State& s) {
  RunTicks(s, Ticker::NaiveRebuiltList, true);
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_Steady_Service);
BENCHMARK(BM_Steady_NaiveFreshCompletions);
BENCHMARK(BM_Steady_NaiveRebuiltList);
BENCHMARK(BM_Churn_Service);
BENCHMARK(BM_Churn_NaiveFreshCompletions);
BENCHMARK(BM_Churn_NaiveRebuiltList);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Above 1: the service is faster than that naive list.
  vantor::bench::RatioReporter reporter({{"BM_Steady_NaiveFreshCompletions", "BM_Steady_Service"},
                                         {"BM_Steady_NaiveRebuiltList", "BM_Steady_Service"},
                                         {"BM_Churn_NaiveFreshCompletions", "BM_Churn_Service"},
                                         {"BM_Churn_NaiveRebuiltList", "BM_Churn_Service"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
