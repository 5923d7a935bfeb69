// The engine's own share of a frame: 3000 behaviours of which one in ten implements Update (the
// others only react to lifecycle calls), against the same scene where every behaviour implements
// Update, FixedUpdate and LateUpdate, measured in the same run. Also the heap allocations of a
// frame that deactivates, reactivates and reparents objects and destroys one.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace {

using platform::Component;
using platform::Engine;
using platform::GameObject;

constexpr int kObjects = 1000;

int gSink = 0;

struct Quiet : Component {
  void OnEnable() override { ++gSink; }
};
struct Busy : Component {
  void Update() override { ++gSink; }
};
struct EveryPhase : Component {
  void FixedUpdate() override { ++gSink; }
  void Update() override { ++gSink; }
  void LateUpdate() override { ++gSink; }
};

template <class Rare, class Common>
void Build(Engine& engine) {
  for (int i = 0; i < kObjects; ++i) {
    GameObject& go = engine.CreateGameObject("Object");
    for (int k = 0; k < 3; ++k) {
      if ((i * 3 + k) % 10 == 0)
        go.AddComponent<Rare>();
      else
        go.AddComponent<Common>();
    }
  }
  engine.RunFrames(3);  // past the first fixed step, so every phase was reached once
}

void BM_Frame_SparsePhases(benchmark::State& state) {
  Engine engine;
  Build<Busy, Quiet>(engine);
  for (auto _ : state)
    engine.RunFrame();
  state.counters["update_visits"] =
      static_cast<double>(engine.phaseCount(platform::ObjectRegistry::Phase::Update));
}
BENCHMARK(BM_Frame_SparsePhases);

void BM_Frame_EveryPhase(benchmark::State& state) {
  Engine engine;
  Build<EveryPhase, EveryPhase>(engine);
  for (auto _ : state)
    engine.RunFrame();
  state.counters["update_visits"] =
      static_cast<double>(engine.phaseCount(platform::ObjectRegistry::Phase::Update));
}
BENCHMARK(BM_Frame_EveryPhase);

void BM_Frame_ChurnAllocations(benchmark::State& state) {
  Engine engine;
  GameObject& holder = engine.CreateGameObject("Holder");
  std::vector<GameObject*> items;
  for (int i = 0; i < 64; ++i) {
    GameObject& item = engine.CreateGameObject("Item");
    item.AddComponent<Quiet>();
    engine.CreateGameObject("Child").transform().SetParent(&item.transform());
    items.push_back(&item);
  }
  auto frame = [&] {
    for (GameObject* item : items) {
      item->SetActive(false);
      item->SetActive(true);
      item->transform().SetParent(&holder.transform());
      item->transform().SetParent(nullptr);
    }
    engine.Destroy(engine.CreateGameObject("Shortlived"));
    engine.RunFrame();
  };
  for (int i = 0; i < 3; ++i)
    frame();
  std::size_t allocations = 0, frames = 0;
  for (auto _ : state) {
    // Creating the short-lived object allocates by nature; what the frame adds is counted.
    GameObject& shortlived = engine.CreateGameObject("Shortlived");
    const std::size_t before = vantor::testing::AllocationCount();
    for (GameObject* item : items) {
      item->SetActive(false);
      item->SetActive(true);
      item->transform().SetParent(&holder.transform());
      item->transform().SetParent(nullptr);
    }
    engine.Destroy(shortlived);
    engine.RunFrame();
    allocations += vantor::testing::AllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_Frame_ChurnAllocations);

// Keeps each run's wall time per iteration, to print the ratio of the two scenes.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.benchmark_name() == "BM_Frame_SparsePhases") sparse_ = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_Frame_EveryPhase") dense_ = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (sparse_ > 0.0 && dense_ > 0.0)
      std::printf(
          "ratio (frame time, one behaviour in ten updating / every behaviour updating):"
          " %.3f\n",
          sparse_ / dense_);
  }

 private:
  double sparse_ = 0.0, dense_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return gSink == -1;
}
