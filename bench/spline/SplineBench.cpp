// Track benchmarks, each against a reference measured in the same run; the ratios are printed
// after the table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/mesh_generation/SplineMeshGenerator.h"
#include "game/spline/Bezier.h"
#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/MeshFilter.h"

namespace {

using tarvo::Vantor::Gameplay::Bezier;
using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;
using tarvo::Vantor::Gameplay::SplineMeshGenerator;

// A winding, gently rolling 2 km track of 200 curves.
std::vector<glm::vec3> TwoKilometreTrack() {
  // One starting anchor, then two handles and an anchor per curve, makes 601 points. Neighbouring
  // curves share an anchor.
  std::vector<glm::vec3> points{glm::vec3(0.0f)};
  glm::vec3 at(0.0f);
  for (int c = 0; c < 200; ++c) {
    const float side = (c % 2 == 0 ? 2.0f : -2.0f);
    // One rise of 0.4 and two drops of 0.2 cancel over three curves, so the track rolls without
    // climbing away.
    const float rise = (c % 3 == 0 ? 0.4f : -0.2f);
    points.push_back(at + glm::vec3(side, rise * 0.3f, 3.3f));
    points.push_back(at + glm::vec3(side, rise * 0.6f, 6.6f));
    // The handles above are offsets from the curve's start, so at moves on only after them. The
    // first curve is (0, 0, 0), (2, 0.12, 3.3), (2, 0.24, 6.6), (0, 0.4, 10).
    at += glm::vec3(0.0f, rise, 10.0f);
    points.push_back(at);
  }
  return points;
}

// Owns the engine that holds the spline. engine is declared before scene because the constructor
// takes the scene reference from it.
struct Track {
  Track() : scene(engine.sceneManager().CreateScene("Bench")) {
    // Keeps lower-level log lines from breaking up the result table.
    platform::log::SetConsoleLevel(platform::log::Level::Warning);
    auto& go = engine.CreateGameObject("Track", &scene);
    spline = &go.AddComponent<BezierSpline>();
    const auto points = TwoKilometreTrack();
    // One mode per anchor: (601 - 1) / 3 + 1 = 201.
    spline->Load(points,
                 std::vector<BezierControlPointMode>((points.size() - 1) / 3 + 1,
                                                     BezierControlPointMode::Free),
                 false);
    spline->UpdateSpline();
  }
  platform::Engine engine;
  platform::Scene& scene;
  BezierSpline* spline = nullptr;
};

// Built on the first call and shared by all benchmarks. They call it before their timed loop, so
// construction is never measured.
Track& TheTrack() {
  static Track track;
  return track;
}

// The lookup as first written: a scan from the start of the table on every call. Kept out of
// line like the component's own lookup, so both pay one call.
[[gnu::noinline]] float ScanLerp(const std::vector<float>& d, float length, float distance, int& i1,
                                 int& i2) {
  // The table needs at least two entries, or the indices given for the ends would fall outside it.
  const int n = static_cast<int>(d.size());
  if (distance >= length) {
    i1 = n - 2;
    i2 = n - 1;
    return 1.0f;
  }
  if (distance <= 0.0f) {
    i1 = 0;
    i2 = 1;
    return 0.0f;
  }
  // Finds the interval that is open below and closed above. With entries 0, 10 and 20, a distance
  // of 15 gives indices 1 and 2 and a fraction of 0.5.
  for (int i = 0; i + 1 < n; ++i)
    if (d[i] < distance && distance <= d[i + 1]) {
      i1 = i;
      i2 = i + 1;
      return d[i] == d[i + 1] ? 0.0f
                              : std::clamp((distance - d[i]) / (d[i + 1] - d[i]), 0.0f, 1.0f);
    }
  // Reached when no interval holds the distance, for instance when the last entry lies below
  // length. i1 and i2 then keep the caller's values.
  return 0.0f;
}

// Distances the player would ask at the far end; alternating two far-apart ones defeats the
// cursor, so the lookup has to search.
const float kFarA = 1999.0f, kFarB = 1500.0f;

void BM_Query_Far(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.GetDistanceLerp(flip ? kFarA : kFarB, i1, i2));
    flip = !flip;
  }
}
BENCHMARK(BM_Query_Far);

// Each query lies 0.2 m past the last one, the case a cursor serves well. The jump back to 1900
// comes only about once in 495 calls.
void BM_Query_FarRiding(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  float d = 1900.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.GetDistanceLerp(d, i1, i2));
    d = d < 1999.0f ? d + 0.2f : 1900.0f;  // a physics step's advance
  }
}
BENCHMARK(BM_Query_FarRiding);

// The track spans 2,000 m along z alone, so both distances lie short of its end. The scan
// therefore walks most of the table instead of taking the early return.
void BM_Reference_Far(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  const auto& d = s.RenderedDistances();
  int i1 = 0, i2 = 0;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanLerp(d, s.Length(), flip ? kFarA : kFarB, i1, i2));
    flip = !flip;
  }
}
BENCHMARK(BM_Reference_Far);

void BM_Query_Zero(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.GetDistanceLerp(0.0f, i1, i2));
}
BENCHMARK(BM_Query_Zero);

// Distance 0 leaves ScanLerp before its loop, so this reference is a couple of comparisons and no
// search.
void BM_Reference_Zero(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanLerp(s.RenderedDistances(), s.Length(), 0.0f, i1, i2));
}
BENCHMARK(BM_Reference_Zero);

void BM_Query_Start(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.GetDistanceLerp(flip ? 0.005f : 0.5f, i1, i2));
    flip = !flip;
  }
}
BENCHMARK(BM_Query_Start);

// The scan starts at the beginning of the table, so distances this small suit it best and make the
// reference hard to beat.
void BM_Reference_Start(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  int i1 = 0, i2 = 0;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ScanLerp(s.RenderedDistances(), s.Length(), flip ? 0.005f : 0.5f, i1, i2));
    flip = !flip;
  }
}
BENCHMARK(BM_Reference_Start);

void BM_Render(benchmark::State& state) {
  BezierSpline& s = *TheTrack().spline;
  for (auto _ : state)
    s.Render();
  // Size of the distance table after the last render, to relate the time to the amount of output.
  state.counters["samples"] = static_cast<double>(s.RenderedDistances().size());
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

// The arithmetic floor of a render: evaluating as many cubic points as the sampler's fine steps.
void BM_Reference_CubicPoints(benchmark::State& state) {
  const auto points = TwoKilometreTrack();
  for (auto _ : state) {
    glm::vec3 sum(0.0f);
    // Steps by three because each curve's last anchor is the next one's first. 601 points give 200
    // curves.
    for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
      // Rounding up keeps at least one step for any curve of positive length: a product of 12.3
      // gives 13 points.
      const int n = static_cast<int>(std::ceil(
          Bezier::GetLengthEstimation(points[i], points[i + 1], points[i + 2], points[i + 3]) *
          BezierSpline::ACCURACY));
      const float dt = 1.0f / static_cast<float>(n);
      // Starts at 1 because the point at 0 is the previous curve's end. k = n lands on this
      // curve's own end.
      for (int k = 1; k <= n; ++k)
        sum += Bezier::GetPoint(points[i], points[i + 1], points[i + 2], points[i + 3],
                                static_cast<float>(k) * dt);
    }
    // Using the sum keeps the compiler from dropping the evaluations.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Reference_CubicPoints)->Unit(benchmark::kMillisecond);

void BM_RoadMesh(benchmark::State& state) {
  Track& track = TheTrack();
  // The road object joins the shared track's scene and stays there after this function returns.
  auto& go = track.engine.CreateGameObject("Road", &track.scene);
  auto& filter = go.AddComponent<platform::MeshFilter>();
  auto& road = go.AddComponent<SplineMeshGenerator>();
  road.spline = track.spline;
  road.meshFilter = &filter;
  road.stepLength = 1.0f;
  road.width = 2.0f;
  road.height = 0.5f;
  for (auto _ : state)
    road.GenerateSplineMesh();
  state.counters["vertices"] = static_cast<double>(road.mesh()->vertexCount());
}
BENCHMARK(BM_RoadMesh)->Unit(benchmark::kMillisecond);

// Prints the usual table and also keeps each benchmark's time by name, so that ratios can be
// worked out once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Brings times to nanoseconds: 2.5 ms is stored as 2.5e6. Any unit other than milliseconds is
    // taken to be nanoseconds already, so a benchmark registered in another unit needs its own
    // factor here.
    for (const auto& r : runs)
      times_[r.benchmark_name()] =
          r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratio(const char* label, const char* reference, const char* measured) const {
    const auto a = times_.find(reference), b = times_.find(measured);
    // A benchmark left out by a command-line filter has no entry, and its ratio is skipped without
    // a message.
    if (a == times_.end() || b == times_.end() || b->second <= 0.0) return;
    // A reference of 5000 ns against a measured 5 ns prints 1000.0x.
    std::printf("%-58s %10.1fx\n", label, a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must outlive the run, because the ratios below read the times it collected.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (reference time / measured time; above 1 is faster):\n");
  reporter.Ratio("query at the far end vs scan (goal >= 1000)", "BM_Reference_Far", "BM_Query_Far");
  reporter.Ratio("query riding near the far end vs scan", "BM_Reference_Far", "BM_Query_FarRiding");
  reporter.Ratio("query at distance 0 vs scan (goal >= 1)", "BM_Reference_Zero", "BM_Query_Zero");
  reporter.Ratio("query just after the start vs scan", "BM_Reference_Start", "BM_Query_Start");
  // Here the reference is a lower bound on the work, so values below 1 are normal. A ratio of 0.33
  // means a render takes about three times the bare point evaluation.
  reporter.Ratio("cubic-point floor vs render (goal >= 0.33)", "BM_Reference_CubicPoints",
                 "BM_Render");
  benchmark::Shutdown();
  return 0;
}
