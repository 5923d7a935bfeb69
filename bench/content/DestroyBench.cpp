// Destroying N objects, deferred to the end of the frame or by unloading their scene, against
// creating the same N objects, at several N. Linear costs keep the same ratio at every size.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/RatioReporter.h"
#include "platform/core/Engine.h"

namespace {

using namespace platform;

// What a level fragment carries: an object with one behaviour.
struct Fragment : Component {
  int hits = 0;
};

// Shared by all three benchmarks, so the objects destroyed are of the same kind as those whose
// creation is the reference. No parent is set, which leaves them all at the root of the scene.
void Populate(Engine& engine, Scene& scene, int count) {
  for (int i = 0; i < count; ++i)
    engine.CreateGameObject("Fragment " + std::to_string(i), &scene).AddComponent<Fragment>();
}

// Only Populate is timed: the engine is built while the timer is paused, and the pause before the
// closing brace keeps its destruction out as well.
void CreateObjects(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      Scene& scene = engine.sceneManager().CreateScene("Level");
      state.ResumeTiming();
      Populate(engine, scene, count);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void DestroyObjects(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<GameObject*> objects;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      Scene& scene = engine.sceneManager().CreateScene("Level");
      Populate(engine, scene, count);
      // An untimed frame first, so that work left over from creation is not charged to
      // destruction.
      engine.RunFrame();
      scene.GetRootGameObjects(objects);
      state.ResumeTiming();
      for (GameObject* go : objects)
        engine.Destroy(*go);
      // Destroy defers the removal to the end of the frame, so this frame has to be inside the
      // timed part.
      engine.RunFrame();
      state.PauseTiming();
      // The pointers refer to destroyed objects by now. Clearing keeps the vector's capacity for
      // the next iteration.
      objects.clear();
      benchmark::DoNotOptimize(engine.objectCount());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void UnloadScene(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine;
      // A second scene, so that "Level" is not the only one when it is unloaded.
      engine.sceneManager().CreateScene("Main");
      Populate(engine, engine.sceneManager().CreateScene("Level"), count);
      engine.RunFrame();
      state.ResumeTiming();
      // The request and the frame after it are timed together, so unloading work that is put off
      // until the frame is counted.
      engine.sceneManager().UnloadSceneAsync("Level");
      engine.RunFrame();
      state.PauseTiming();
      benchmark::DoNotOptimize(engine.objectCount());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// Sizes double, so a linear cost doubles per step and a quadratic one quadruples.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {2500, 5000, 10000, 20000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(CreateObjects)->Apply(Sizes);
BENCHMARK(DestroyObjects)->Apply(Sizes);
BENCHMARK(UnloadScene)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantor::bench::RatioReporter reporter(
      {{"DestroyObjects", "CreateObjects"}, {"UnloadScene", "CreateObjects"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
