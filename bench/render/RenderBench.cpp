// Frame cost of the off-screen renderer on whatever GL the machine has (Mesa's software
// renderer here), against clearing and presenting an empty frame of the same size and samples,
// at 540 × 960. The empty frame is measured between the measured frames, one for one, so a
// machine whose speed drifts during the run moves both alike (`vsEmptyFrame`):
// - scenes of 50 to 800 objects of 6 shapes and 5 colours, with the draw calls, instanced
//   batches and heap allocations of a frame;
// - draw calls of scenes of 10 to 1000 objects of 1 to 16 kinds (a mesh and a colour each):
//   they follow the kinds, not the objects;
// - a real level (Level_4 from assets/, ridden by the autopilot): its picture at 1 and 4 samples
//   a pixel (goal: at most 4 empty frames at 4 samples, the window's), and the capture loop, the
//   whole game frame with its picture, with draw calls and allocations.
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderModule.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr glm::ivec2 kSize(540, 960);
constexpr int kLevel = 3;  // Level_4, the saved level index play starts at

void ClearAndPresent(platform::GlContext& context) {
  glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
  glViewport(0, 0, kSize.x, kSize.y);
  glClearColor(0.5f, 0.7f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  context.Present();
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The measured frames and their reference: empty frames on a context of their own, one drawn
// after each measured frame (each side makes its own context current, as a frame does). The
// ratio is of the median frames, so a frame the shared machine preempted counts for no more
// than any other.
class FramePairs {
 public:
  explicit FramePairs(int samples) : context_(kSize, samples) {
    measured_.reserve(kRoom);
    empty_.reserve(kRoom);
    for (int i = 0; i < 5; ++i)
      DrawEmpty();
    empty_.clear();
  }
  void Measured(double seconds) {
    if (measured_.size() < kRoom) measured_.push_back(seconds);
  }
  void DrawEmpty() {
    const auto start = Clock::now();
    context_.MakeCurrent();
    ClearAndPresent(context_);
    if (empty_.size() < kRoom) empty_.push_back(Seconds(start));
  }
  // The median measured frame over the median empty frame.
  double Ratio() const { return Median(measured_) / Median(empty_); }

 private:
  static constexpr std::size_t kRoom = 1 << 16;
  static double Median(std::vector<double> seconds) {
    if (seconds.empty()) return 0.0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
  }

  platform::EglOffscreenContext context_;
  std::vector<double> measured_, empty_;
};

void BM_EmptyFrame(benchmark::State& state) {
  platform::EglOffscreenContext context(kSize, static_cast<int>(state.range(0)));
  for (auto _ : state)
    ClearAndPresent(context);
}
BENCHMARK(BM_EmptyFrame)->ArgName("samples")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SceneFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1));
  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Bench");
  auto& module = engine.AddModule<platform::RenderModule>(
      engine, std::make_unique<platform::EglOffscreenContext>(kSize, samples));
  auto& cam = engine.CreateGameObject("Camera", &scene);
  cam.transform().SetPosition({0, 6, -8});
  cam.transform().SetRotation(platform::math::Euler({25, 0, 0}));
  cam.AddComponent<platform::Camera>();
  for (int i = 0; i < objects; ++i) {
    auto& go = engine.CreateGameObject("Shape", &scene);
    go.transform().SetPosition({static_cast<float>(i % 8) * 1.5f - 5.25f,
                                0.5f + (i % 3 == 0 ? 1.0f : 0.0f),
                                static_cast<float>(i / 8) * 1.5f});
    go.AddComponent<platform::MeshFilter>().SetMesh(platform::primitives::Shared(
        static_cast<platform::PrimitiveShape>(i % 6), glm::vec3(0.9f), 0.12f));
    go.AddComponent<platform::MeshRenderer>().colors = {
        glm::vec4(0.2f * static_cast<float>(i % 5), 0.6f, 0.9f, 1.0f)};
  }
  module.DrawFrame();
  module.DrawFrame();
  FramePairs pairs(samples);
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    const auto start = Clock::now();
    module.DrawFrame();
    pairs.Measured(Seconds(start));
    allocations += vantor::testing::AllocationCount() - before;
    ++frames;
    pairs.DrawEmpty();
  }
  state.counters["vsEmptyFrame"] = pairs.Ratio();
  state.counters["drawCalls"] = module.stats().drawCalls;
  state.counters["batches"] = module.stats().batches;
  state.counters["allocsPerFrame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_SceneFrame)
    ->ArgNames({"objects", "samples"})
    ->ArgsProduct({{50, 300, 800}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

void BM_DrawCallsByKinds(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int kinds = static_cast<int>(state.range(1));
  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Bench");
  auto& module = engine.AddModule<platform::RenderModule>(
      engine, std::make_unique<platform::EglOffscreenContext>(kSize, 1));
  auto& cam = engine.CreateGameObject("Camera", &scene);
  cam.transform().SetPosition({0, 12, -14});
  cam.transform().SetRotation(platform::math::Euler({35, 0, 0}));
  cam.AddComponent<platform::Camera>();
  for (int i = 0; i < objects; ++i) {
    const int kind = i % kinds;
    auto& go = engine.CreateGameObject("Shape", &scene);
    go.transform().SetPosition(
        {static_cast<float>(i % 32) * 0.7f - 11.0f, 0.3f, static_cast<float>(i / 32) * 0.7f});
    go.AddComponent<platform::MeshFilter>().SetMesh(
        platform::primitives::Shared(platform::PrimitiveShape::RoundedBox,
                                     glm::vec3(0.3f + 0.02f * static_cast<float>(kind)), 0.05f));
    go.AddComponent<platform::MeshRenderer>().colors = {
        glm::vec4(static_cast<float>(kind) / static_cast<float>(kinds), 0.5f, 0.8f, 1.0f)};
  }
  module.DrawFrame();
  for (auto _ : state)
    module.DrawFrame();
  state.counters["drawCalls"] = module.stats().drawCalls;
  state.counters["batches"] = module.stats().batches;
  state.counters["instances"] = module.stats().meshInstances;
}
BENCHMARK(BM_DrawCallsByKinds)
    ->ArgNames({"objects", "kinds"})
    ->ArgsProduct({{10, 100, 1000}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond);

std::int64_t shadowRays = 0;

// Level_4 ridden by the autopilot to `seconds` after its start, with an off-screen renderer of
// 540 × 960 and `samples` a pixel added.
std::unique_ptr<vantor::testing::GameWorld> RidingLevel(platform::RenderModule*& module,
                                                        double seconds, int samples) {
  auto world = std::make_unique<vantor::testing::GameWorld>(
      std::string(VANTOR_SOURCE_DIR) + "/assets", nullptr, 1, kLevel);
  double started = -1.0;
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(
      world.get(), [&](int) { started = world->engine.time().time; });
  while ((started < 0.0 || world->engine.time().time < started + seconds) &&
         world->engine.time().time < 120.0)
    world->Frame();
  if (started < 0.0) throw std::runtime_error("Level_4 never started");
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Unsubscribe(world.get());
  module = &world->engine.AddModule<platform::RenderModule>(
      world->engine, std::make_unique<platform::EglOffscreenContext>(kSize, samples));
  // Counted, so the reports say how many shadow rays a frame still casts.
  platform::SurfaceFinder finder = platform::PhysicsShadowSurface();
  finder.find = [find = finder.find](const glm::vec3& from, platform::SurfaceHit& hit) {
    ++shadowRays;
    return find(from, hit);
  };
  module->shadowSurfaces = finder;
  for (int i = 0; i < 3; ++i)
    world->Frame();
  return world;
}

void ReportFrames(benchmark::State& state, const platform::RenderModule& module,
                  const FramePairs& pairs, std::size_t allocations, std::int64_t frames,
                  std::int64_t rays) {
  state.counters["shadowRaysPerFrame"] =
      static_cast<double>(rays) / static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["vsEmptyFrame"] = pairs.Ratio();
  state.counters["drawCalls"] = module.stats().drawCalls;
  state.counters["batches"] = module.stats().batches;
  state.counters["instances"] = module.stats().meshInstances;
  state.counters["allocsPerFrame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

// Whole game frames of the level, each drawn: what `vantor --capture` does on its way to the
// asked moment. Fixed iterations, so the ride stays inside the level.
void BM_LevelCaptureLoop(benchmark::State& state) {
  platform::RenderModule* module = nullptr;
  auto world = RidingLevel(module, 2.0, 4);
  const std::int64_t raysBefore = shadowRays;
  FramePairs pairs(4);
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    const auto start = Clock::now();
    world->Frame();
    pairs.Measured(Seconds(start));
    allocations += vantor::testing::AllocationCount() - before;
    ++frames;
    pairs.DrawEmpty();
  }
  ReportFrames(state, *module, pairs, allocations, frames, shadowRays - raysBefore);
  state.counters["results"] = static_cast<double>(world->results.size());
}
BENCHMARK(BM_LevelCaptureLoop)->Iterations(240)->Unit(benchmark::kMillisecond);

// The picture of one moment of the level (twelve seconds in, rockets stacked), drawn again and
// again, with 1 or 4 samples a pixel.
void BM_LevelFrame(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  platform::RenderModule* module = nullptr;
  auto world = RidingLevel(module, 12.0, samples);
  const std::int64_t raysBefore = shadowRays;
  FramePairs pairs(samples);
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    const auto start = Clock::now();
    module->DrawFrame();
    pairs.Measured(Seconds(start));
    allocations += vantor::testing::AllocationCount() - before;
    ++frames;
    pairs.DrawEmpty();
  }
  ReportFrames(state, *module, pairs, allocations, frames, shadowRays - raysBefore);
}
// Two seconds each: the machine's speed wanders within a run, and the ratio settles over a few
// dozen frame pairs.
BENCHMARK(BM_LevelFrame)
    ->ArgName("samples")
    ->Arg(1)
    ->Arg(4)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
