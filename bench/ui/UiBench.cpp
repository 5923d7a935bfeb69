// Cost of the UI overlay on the off-screen renderer (Mesa's software renderer here) at
// 540 × 960, against the same frame with the canvas switched off, measured in the same run:
// canvases of 10 to 400 elements (rounded buttons with a label each, half of them in a grid),
// with the overlay's quads and draw calls and the heap allocations of a frame; and the layout
// pass alone against a walk of the same tree.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiOverlay.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace platform;
using namespace platform::ui;

constexpr glm::ivec2 kSize(540, 960);

// Builds the canvas scene both benchmarks measure and keeps its engine alive. The raw pointers
// lead to objects made through that engine, so they must not be used after the scene is gone.
// Besides the canvas and the grid, each element adds two objects, a button and its label.
struct UiScene {
  explicit UiScene(int elements) {
    engine.AddModule<content::Resources>(engine,
                                         std::filesystem::path(VANTOR_SOURCE_DIR) / "assets");
    module =
        &engine.AddModule<RenderModule>(engine, std::make_unique<EglOffscreenContext>(kSize, 4));
    overlay = &AddUiOverlay(engine);
    GameObject& root = engine.CreateGameObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<CanvasScaler>();
    canvas = &root.AddComponent<Canvas>();
    GameObject& gridObject = engine.CreateGameObject("Grid");
    gridObject.transform().SetParent(&root.transform(), false);
    auto& gridRect = gridObject.AddComponent<RectTransform>();
    gridRect.StretchToParent();
    auto& grid = gridObject.AddComponent<GridLayoutGroup>();
    grid.cellSize = {200, 90};
    grid.spacing = {10, 10};
    for (int i = 0; i < elements; ++i) {
      GameObject& go = engine.CreateGameObject("Button " + std::to_string(i));
      // Even indices go into the grid and odd ones straight under the canvas, so 10 elements give
      // 5 and 5.
      go.transform().SetParent(i % 2 == 0 ? &gridObject.transform() : &root.transform(), false);
      auto& rt = go.AddComponent<RectTransform>();
      // The offsets follow from the index alone, so each run builds the same picture. They stay
      // within -400 to 399 across and -800 to 799 vertically: element 25 gets 925 % 800 - 400 =
      // -275 and 1325 - 800 = 525.
      rt.anchoredPosition = {static_cast<float>((i * 37) % 800) - 400.0f,
                             static_cast<float>((i * 53) % 1600) - 800.0f};
      rt.sizeDelta = {200, 90};
      auto& image = go.AddComponent<ui::Image>();
      image.cornerRadius = 24;
      image.color = {0.2f, 0.6f, 0.9f, 0.9f};
      go.AddComponent<Button>();
      GameObject& label = engine.CreateGameObject("Label");
      label.transform().SetParent(&go.transform(), false);
      label.AddComponent<RectTransform>().StretchToParent();
      auto& text = label.AddComponent<Text>();
      text.SetText("LEVEL " + std::to_string(i));
      text.fontSize = 40;
      text.alignment = TextAnchor::MiddleCenter;
    }
  }
  Engine engine;
  RenderModule* module = nullptr;
  UiOverlay* overlay = nullptr;
  Canvas* canvas = nullptr;
};

// The quickest of several short batches: the machine is shared, and the least disturbed batch
// is the one closest to the frame's own cost.
double SecondsPerFrame(RenderModule& module) {
  constexpr int kBatches = 7;
  constexpr int kFrames = 10;
  double best = 1e9;
  for (int b = 0; b < kBatches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
      module.DrawFrame();
    // Dividing before comparing makes the result seconds per frame: a batch of 50 ms counts as
    // 0.005.
    best = std::min(
        best,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames);
  }
  return best;
}

void BM_UiOverlayFrame(benchmark::State& state) {
  UiScene scene(static_cast<int>(state.range(0)));
  // Whatever these first frames allocate falls before the baseline count, so one-time set-up stays
  // out of the per-frame figure.
  for (int i = 0; i < 3; ++i)
    scene.module->DrawFrame();
  const std::size_t before = vantor::testing::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    scene.module->DrawFrame();
    ++frames;
  }
  const double allocations = static_cast<double>(vantor::testing::AllocationCount() - before) /
                             static_cast<double>(frames);
  // Read while the last frame drawn still had the canvas on, since the frames without it come
  // next.
  state.counters["quads"] = static_cast<double>(scene.overlay->quads());
  state.counters["draw_calls"] = static_cast<double>(scene.overlay->drawCalls());
  const double withUi = SecondsPerFrame(*scene.module);
  // Both timings use the same engine and scene, so the canvas switch is the one difference between
  // them.
  scene.canvas->SetEnabled(false);
  const double withoutUi = SecondsPerFrame(*scene.module);
  scene.canvas->SetEnabled(true);
  // Drawing at 6 ms with the canvas and 4 ms without gives 1.5; a value near 1 means the overlay
  // adds little.
  state.counters["ratio_to_frame_without_ui"] = withUi / withoutUi;
  state.counters["allocations_per_frame"] = allocations;
}
BENCHMARK(BM_UiOverlayFrame)
    ->ArgName("elements")
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);

// Counts the node, then recurses into its children, adding to the caller's total. With 100
// elements a walk meets the canvas, the grid, 100 buttons and 100 labels: 202 nodes.
void Walk(Transform& t, int& visited) {
  ++visited;
  for (Transform* child : t.children())
    Walk(*child, visited);
}

void BM_LayoutPass(benchmark::State& state) {
  UiScene scene(static_cast<int>(state.range(0)));
  constexpr int kReps = 200;
  int visited = 0;
  const auto walkStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kReps; ++i)
    Walk(scene.canvas->transform(), visited);
  const double walk =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStart).count() / kReps;
  // Using the count keeps the compiler from dropping the walks, whose result nothing else reads.
  benchmark::DoNotOptimize(visited);
  for (auto _ : state)
    scene.canvas->UpdateLayout(glm::vec2(kSize));
  // The loop above gives the reported time; these passes are timed by hand so that their mean can
  // be divided by that of the walk.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReps; ++i)
    scene.canvas->UpdateLayout(glm::vec2(kSize));
  const double layout =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReps;
  state.counters["ratio_to_tree_walk"] = layout / walk;
}
BENCHMARK(BM_LayoutPass)->ArgName("elements")->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
