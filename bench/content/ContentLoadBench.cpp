// Loading a scene of 1,000 objects from content against building the same scene by hand in
// code; the ratio is the price of the content path (reading, checking, building). Then scenes of
// many sibling objects at several sizes, read and loaded, against parsing the same file with the
// JSON library alone: the ratio stays flat when reading grows no faster than parsing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/support/RatioReporter.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The component that both the scene files and the hand-built scene put on each object. The strings
// in Reflect are the keys the JSON writers below use under "fields", so a field renamed here must
// be renamed in both writers too.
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

// Returns the content root rather than the path of the file, because the Resources module is given
// the root and then asked for the scene by the name "Big".
fs::path WriteScene() {
  const fs::path root = fs::temp_directory_path() / "vantor-bench-content";
  fs::create_directories(root / "scenes");
  std::ofstream out(root / "scenes" / "Big.json");
  out << "{\"objects\": [";
  for (int i = 0; i < kObjects; ++i) {
    // Ids are one above the index, and target holds an id. Object 5 has id 6 and target 5, which
    // is the object named "Object 4"; object 0 has no predecessor and targets id 1, itself.
    out << (i ? "," : "") << "{\"name\": \"Object " << i << "\", \"id\": " << i + 1
        << ", \"transform\": {\"position\": [" << i << ", 0, 0], \"rotation\": [0, " << i % 360
        << ", 0]}, \"components\": [{\"type\": \"bench.Spinner\", \"fields\": {\"speed\": " << i
        << ", \"axis\": [0, 1, 0], \"target\": " << (i == 0 ? 1 : i) << "}}]}";
  }
  out << "]}";
  return root;
}

// Writing the file stays outside the loop and is not timed. Building and tearing down the engine
// is inside it, as in BuiltByHand, so both sides of the ratio carry that cost.
void ContentLoad(benchmark::State& state) {
  // Each benchmark that reads content registers the type itself, so it also works when a filter
  // runs it alone. The library may call this function several times while it settles the iteration
  // count, so Register has to accept a repeated name.
  content::TypeRegistry::Global().Register<Spinner>("bench.Spinner");
  const fs::path root = WriteScene();
  for (auto _ : state) {
    Engine engine;
    auto& resources = engine.AddModule<content::Resources>(engine, root);
    auto prepared = resources.Prepare("Big");
    Scene& scene = engine.sceneManager().CreateScene("Big");
    {
      // The inner scope ends the batch before the root count is read, so whatever the batch does
      // on closing falls within the timed part. BuiltByHand uses the same scope.
      Engine::LifecycleBatch batch(engine);
      resources.Instantiate(*prepared, scene);
    }
    benchmark::DoNotOptimize(scene.rootCount());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// The reference for ContentLoad. It must give the same names, positions, rotations, speeds and
// targets as WriteScene, or the ratio compares two different scenes; axis is not set because its
// default already equals the [0, 1, 0] in the file.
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
        // The angle wraps at 360 degrees as it does in the file: object 450 is turned by 90
        // degrees about the y axis.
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

// A scene whose objects are all siblings at the root, one component each.
fs::path WriteSiblings(int count) {
  const fs::path root = fs::temp_directory_path() / "vantor-bench-content";
  fs::create_directories(root / "scenes");
  std::ofstream out(root / "scenes" / ("Siblings" + std::to_string(count) + ".json"));
  out << "{\"objects\": [";
  // Every object targets itself, since id and target are both i + 1. The file name carries the
  // count, so the sizes do not overwrite one another.
  for (int i = 0; i < count; ++i)
    out << (i ? ",\n" : "") << "{\"name\": \"Fragment " << i << "\", \"id\": " << i + 1
        << ", \"transform\": {\"position\": [" << i << ", 0, 0]}, \"components\": [{\"type\": "
        << "\"bench.Spinner\", \"fields\": {\"speed\": " << i << ", \"target\": " << i + 1
        << "}}]}";
  out << "]}";
  return root;
}

// Opens and reads the file in every iteration, so the reference includes file access and not just
// the parsing of text already in memory.
void JsonParse(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path file =
      WriteSiblings(count) / "scenes" / ("Siblings" + std::to_string(count) + ".json");
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = nlohmann::json::parse(text.str());
    benchmark::DoNotOptimize(doc.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// One engine and one module serve all iterations, and no scene is created, so only Prepare is
// timed.
void ContentRead(benchmark::State& state) {
  content::TypeRegistry::Global().Register<Spinner>("bench.Spinner");
  const int count = static_cast<int>(state.range(0));
  const fs::path root = WriteSiblings(count);
  Engine engine;
  auto& resources = engine.AddModule<content::Resources>(engine, root);
  for (auto _ : state) {
    auto prepared = resources.Prepare("Siblings" + std::to_string(count));
    benchmark::DoNotOptimize(prepared.get());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void SiblingLoad(benchmark::State& state) {
  content::TypeRegistry::Global().Register<Spinner>("bench.Spinner");
  const int count = static_cast<int>(state.range(0));
  const fs::path root = WriteSiblings(count);
  for (auto _ : state) {
    state.PauseTiming();
    {
      // Unlike ContentLoad, this keeps engine construction out of the time. The second pause comes
      // before the closing brace, so destroying the prepared content and the engine is not timed
      // either.
      Engine engine;
      auto& resources = engine.AddModule<content::Resources>(engine, root);
      state.ResumeTiming();
      auto prepared = resources.Prepare("Siblings" + std::to_string(count));
      Scene& scene = engine.sceneManager().CreateScene("Siblings");
      {
        Engine::LifecycleBatch batch(engine);
        resources.Instantiate(*prepared, scene);
      }
      benchmark::DoNotOptimize(scene.rootCount());
      state.PauseTiming();
    }
    // The timer must be running when an iteration ends, because the next one begins by pausing it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// Each size is four times the last. A linear cost then grows fourfold per step, while a quadratic
// one would grow sixteenfold and show up in the ratio.
void SiblingSizes(benchmark::internal::Benchmark* b) {
  for (int n : {2000, 8000, 32000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(JsonParse)->Apply(SiblingSizes);
BENCHMARK(ContentRead)->Apply(SiblingSizes);
BENCHMARK(SiblingLoad)->Apply(SiblingSizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // These strings must equal the function names passed to BENCHMARK, so renaming a benchmark means
  // changing its pair here.
  vantor::bench::RatioReporter reporter(
      {{"ContentLoad", "BuiltByHand"}, {"ContentRead", "JsonParse"}, {"SiblingLoad", "JsonParse"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
