// Feeds the spline file reader arbitrary text, and the sampler and the spline's render and
// queries whatever control points the bytes spell (NaN, infinities, huge and coincident ones).
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/vantor-author/SplineDocument.h"
#include "game/spline/Bezier.h"
#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace {

using tarvo::Vantor::Gameplay::Bezier;
using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;

// The reader's limits with a shorter track: the reader enforces whatever it is given, and a
// twentieth of a level's track keeps the slowest input to a few milliseconds.
constexpr std::size_t kFuzzSamples = vantor::author::SplineLimits::kLevelTrackSamples / 20;

vantor::author::SplineLimits FuzzLimits() {
  vantor::author::SplineLimits limits;
  limits.maxSamples = kFuzzSamples;
  limits.maxControlPoints = 3001;
  return limits;
}

void Query(BezierSpline& spline) {
  int i1 = 0, i2 = 0;
  for (const float d : {-1.0f, 0.0f, 0.5f, spline.Length() * 0.5f, spline.Length(), 1e9f}) {
    try {
      spline.GetDistanceLerp(d, i1, i2);
      (void)spline.GetPointAtDistance(d);
      (void)spline.GetStandardRadialAtDistance(d, BezierSpline::Space::Local);
    } catch (const std::runtime_error&) {
      // A table holding NaN fits no distance: the documented out-of-bounds error.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::log::SetConsoleLevel(platform::log::Level::Error);
    return true;
  }();
  (void)quiet;

  // Path 1: the bytes as a spline file; a file the reader accepts is rendered and queried.
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto spline = vantor::author::ParseSplineFile(text, "fuzz.spline.json", FuzzLimits());
    platform::Engine engine;
    auto& scene = engine.sceneManager().CreateScene("Fuzz");
    auto& component = engine.CreateGameObject("Track", &scene).AddComponent<BezierSpline>();
    component.Load(spline.points, spline.modes, spline.loop);
    component.UpdateSpline();
    Query(component);
    component.SetControlPoint(0, spline.points[1]);
    component.SetControlPointMode(3, BezierControlPointMode::Mirrored);
    component.AddCurve();
  } catch (const vantor::author::AuthorError&) {
  }

  // Path 2: the bytes as raw floats, four control points straight into the sampler, within
  // the same budget; curves the sampler refuses up front cost nothing and are kept.
  if (size >= 48) {
    std::vector<glm::vec3> p(4);
    std::memcpy(p.data(), data, 48);
    const double samples = vantor::author::EstimatedSamples(p);
    if (samples > static_cast<double>(kFuzzSamples) &&
        samples <= static_cast<double>(Bezier::kMaxFineSteps) + 2.0)
      return 0;
    std::vector<glm::vec3> points, derivatives, tangents, normals, radials;
    std::vector<float> lengths;
    try {
      Bezier::RenderBezierByLength(p[0], p[1], p[2], p[3], points, derivatives, tangents, lengths,
                                   normals, radials, BezierSpline::LENGTH_CALCULATION_RESOLUTION,
                                   BezierSpline::ACCURACY);
    } catch (const std::length_error&) {
      // Too many fine steps: refused before allocating.
    } catch (const std::runtime_error&) {
      // Float precision stalls the walk: refused instead of looping.
    }
    if (points.size() != lengths.size() || points.size() != radials.size()) __builtin_trap();
  }
  return 0;
}
