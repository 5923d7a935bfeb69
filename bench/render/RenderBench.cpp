// Frame cost of the off-screen renderer on whatever GL the machine has (Mesa's software
// renderer here), against clearing and presenting an empty frame in the same run: scenes of
// 50 to 800 objects of 6 shapes and 5 colours at 540 × 960, with the draw calls, instanced
// batches and heap allocations of a frame.
#include <chrono>
#include <memory>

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
#include "tests/support/AllocationCounter.h"

namespace {

constexpr glm::ivec2 kSize(540, 960);

void ClearAndPresent(platform::GlContext& context) {
  glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
  glViewport(0, 0, kSize.x, kSize.y);
  glClearColor(0.5f, 0.7f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  context.Present();
}

// Seconds per empty frame with 1 or 4 samples a pixel, measured once per run as the reference
// of the ratios.
double EmptyFrameSeconds(int samples) {
  static double measured[5] = {};
  double& seconds = measured[samples == 1 ? 1 : 4];
  if (seconds == 0.0)
    seconds = [samples] {
      platform::EglOffscreenContext context(kSize, samples);
      for (int i = 0; i < 5; ++i)
        ClearAndPresent(context);
      constexpr int kFrames = 60;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kFrames; ++i)
        ClearAndPresent(context);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
             kFrames;
    }();
  return seconds;
}

void BM_EmptyFrame(benchmark::State& state) {
  platform::EglOffscreenContext context(kSize, static_cast<int>(state.range(0)));
  for (auto _ : state)
    ClearAndPresent(context);
}
BENCHMARK(BM_EmptyFrame)->ArgName("samples")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SceneFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1));
  const double reference = EmptyFrameSeconds(samples);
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
  std::size_t allocations = 0;
  std::int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::size_t before = vantor::testing::AllocationCount();
    module.DrawFrame();
    allocations += vantor::testing::AllocationCount() - before;
    ++frames;
  }
  const double perFrame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(frames);
  state.counters["vsEmptyFrame"] = perFrame / reference;
  state.counters["drawCalls"] = module.stats().drawCalls;
  state.counters["batches"] = module.stats().batches;
  state.counters["allocsPerFrame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_SceneFrame)
    ->ArgNames({"objects", "samples"})
    ->ArgsProduct({{50, 300, 800}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
