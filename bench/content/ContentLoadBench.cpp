// Loading a scene of 1,000 objects from content against building the same scene by hand in
// code; the ratio is the price of the content path (reading, checking, building).
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "platform/content/Resources.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

struct Spinner : Component {
  float speed = 0;
  glm::vec3 axis{0, 1, 0};
  Ref<GameObject> target;
  static void Reflect(content::TypeBuilder<Spinner>& b) {
    b.Field("speed", &Spinner::speed)
        .Field("axis", &Spinner::axis)
        .Field("target", &Spinner::target);
  }
};

constexpr int kObjects = 1000;

fs::path WriteScene() {
  const fs::path root = fs::temp_directory_path() / "vantor-bench-content";
  fs::create_directories(root / "scenes");
  std::ofstream out(root / "scenes" / "Big.json");
  out << "{\"objects\": [";
  for (int i = 0; i < kObjects; ++i) {
    out << (i ? "," : "") << "{\"name\": \"Object " << i << "\", \"id\": " << i + 1
        << ", \"transform\": {\"position\": [" << i << ", 0, 0], \"rotation\": [0, " << i % 360
        << ", 0]}, \"components\": [{\"type\": \"bench.Spinner\", \"fields\": {\"speed\": " << i
        << ", \"axis\": [0, 1, 0], \"target\": " << (i == 0 ? 1 : i) << "}}]}";
  }
  out << "]}";
  return root;
}

void ContentLoad(benchmark::State& state) {
  content::TypeRegistry::Global().Register<Spinner>("bench.Spinner");
  const fs::path root = WriteScene();
  for (auto _ : state) {
    Engine engine;
    auto& resources = engine.AddModule<content::Resources>(engine, root);
    auto prepared = resources.Prepare("Big");
    Scene& scene = engine.sceneManager().CreateScene("Big");
    {
      Engine::LifecycleBatch batch(engine);
      resources.Instantiate(*prepared, scene);
    }
    benchmark::DoNotOptimize(scene.rootCount());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BuiltByHand(benchmark::State& state) {
  for (auto _ : state) {
    Engine engine;
    Scene& scene = engine.sceneManager().CreateScene("Big");
    std::vector<GameObject*> objects;
    objects.reserve(kObjects);
    {
      Engine::LifecycleBatch batch(engine);
      for (int i = 0; i < kObjects; ++i) {
        GameObject& go = engine.CreateGameObject("Object " + std::to_string(i), &scene);
        go.transform().SetLocalPositionAndRotation(
            {float(i), 0, 0}, glm::angleAxis(glm::radians(float(i % 360)), glm::vec3(0, 1, 0)));
        auto& s = go.AddComponent<Spinner>();
        s.speed = float(i);
        objects.push_back(&go);
      }
      for (int i = 0; i < kObjects; ++i)
        objects[i]->GetComponent<Spinner>()->target = Ref<GameObject>(objects[i == 0 ? 0 : i - 1]);
    }
    benchmark::DoNotOptimize(scene.rootCount());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BuiltByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(ContentLoad)->Unit(benchmark::kMillisecond);

// Prints content-load time over hand-built time, measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.benchmark_name() == "BuiltByHand") hand_ = r.GetAdjustedRealTime();
      if (r.benchmark_name() == "ContentLoad" && hand_ > 0)
        GetOutputStream() << "ratio content load / built by hand: "
                          << r.GetAdjustedRealTime() / hand_ << "\n";
    }
  }

 private:
  double hand_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
