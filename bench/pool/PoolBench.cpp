// The extendable pool's hand-out and take-back against new and delete of the same object, in
// batches of 16 held at once, measured in the same run and reported as a ratio, with the heap
// allocations per batch counted by a replaced global operator new.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "bench/support/RatioReporter.h"
#include "commons/pool/extendable/PureObjectPool.h"
#include "tests/support/AllocationCounter.h"

namespace {

using tarvo::Commons::Pool::Extendable::IPoolable;
using tarvo::Commons::Pool::Extendable::PoolParameters;
using tarvo::Commons::Pool::Extendable::PureObjectPool;

constexpr std::size_t kBatch = 16;

// What a game pools: an object that owns a buffer, here a projectile with room for its trail,
// so making one costs more than its own memory.
class Projectile final : public IPoolable {
 public:
  Projectile() { trail.reserve(32); }
  void InitElement() override { alive = false; }
  void SleepElement() override { alive = false; }
  void WakeElement() override { alive = true; }
  void ResetElement() override {
    trail.clear();
    position = glm::vec3(0.0f);
  }
  std::vector<glm::vec3> trail;
  glm::vec3 position{0.0f};
  bool alive = false;
};

void BM_PoolNextRecycle(benchmark::State& state) {
  PureObjectPool<Projectile> pool(PoolParameters{kBatch, kBatch, 2 * kBatch, true});
  pool.BufferElements();
  std::array<Projectile*, kBatch> held{};
  const std::size_t before = vantor::testing::AllocationCount();
  for (auto _ : state) {
    for (auto& p : held) {
      p = &pool.Next();
      p->trail.push_back(glm::vec3(1.0f));
    }
    benchmark::DoNotOptimize(held.data());
    for (auto* p : held)
      pool.Recycle(*p);
    pool.Refresh(1.0f / 60.0f);
  }
  state.counters["allocs/batch"] =
      benchmark::Counter(static_cast<double>(vantor::testing::AllocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

void BM_NewDelete(benchmark::State& state) {
  std::array<Projectile*, kBatch> held{};
  const std::size_t before = vantor::testing::AllocationCount();
  for (auto _ : state) {
    for (auto& p : held) {
      p = new Projectile();
      p->InitElement();
      p->WakeElement();
      p->trail.push_back(glm::vec3(1.0f));
    }
    benchmark::DoNotOptimize(held.data());
    for (auto* p : held) {
      p->ResetElement();
      delete p;
    }
  }
  state.counters["allocs/batch"] =
      benchmark::Counter(static_cast<double>(vantor::testing::AllocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_PoolNextRecycle);
BENCHMARK(BM_NewDelete);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Above 1: the pool is that many times faster (goal: 5 or more).
  using Pair = vantor::bench::RatioReporter::Pair;
  vantor::bench::RatioReporter reporter({Pair{"BM_NewDelete", "BM_PoolNextRecycle"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
