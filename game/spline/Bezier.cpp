/*
 * Evaluates cubic Bezier curves and turns a curve into samples spaced by length. The sampler
 * derives a step count from the length estimate, walks the curve in equal parameter steps, and
 * emits a sample when the summed chords reach the segment length. The six output sequences grow
 * together, so one index describes one sample across them. No state is kept between calls; a
 * caller joining curves carries the running length over through the offset.
 */
#include "game/spline/Bezier.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/MathUtil.h"

namespace tarvo::Vantor::Gameplay {
namespace {

constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// platform::math::Normalize with the same arithmetic, inlined into the sampling loop; `length`
// is the vector's glm::length, when the caller has it already.
inline glm::vec3 NormalizeKnown(const glm::vec3& v, float length) {
  // A vector no longer than the epsilon becomes zero instead of being divided, so a vanishing
  // derivative gives a zero tangent rather than infinities or NaN.
  return length > platform::math::kNormalizeEpsilon ? v / length : glm::vec3(0.0f);
}
inline glm::vec3 NormalizeFast(const glm::vec3& v) {
  return NormalizeKnown(v, glm::length(v));
}

template <class T>
void MakeRoom(std::vector<T>& v, std::size_t extra) {
  const std::size_t needed = v.size() + extra;
  // At least doubling matters when curves are appended one after another: reserving the exact size
  // would reallocate for each. With size 90, capacity 100 and 20 extra, 110 are needed and 200
  // reserved.
  if (v.capacity() < needed) v.reserve(std::max(needed, v.capacity() * 2));
}

}  // namespace

glm::vec3 Bezier::GetPoint(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                           const glm::vec3& p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1.0f - t;
  // The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

glm::vec3 Bezier::GetFirstDerivative(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                     const glm::vec3& p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1.0f - t;
  return 3.0f * u * u * (p1 - p0) + 6.0f * u * t * (p2 - p1) + 3.0f * t * t * (p3 - p2);
}

float Bezier::GetLengthEstimation(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                  const glm::vec3& p3) {
  const float chord = glm::length(p3 - p0);
  const float polygon = glm::length(p1 - p0) + glm::length(p2 - p1) + glm::length(p3 - p2);
  // A straight curve of length 10 with its handles in order along the line gives 10 + 5 = 15.
  return chord + 0.5f * polygon;
}

void Bezier::RenderBezierByLength(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                  const glm::vec3& p3, std::vector<glm::vec3>& points,
                                  std::vector<glm::vec3>& derivatives,
                                  std::vector<glm::vec3>& tangents, std::vector<float>& lengths,
                                  std::vector<glm::vec3>& normals, std::vector<glm::vec3>& radials,
                                  float segmentLength, float accuracy) {
  points = {};
  derivatives = {};
  tangents = {};
  lengths = {};
  normals = {};
  radials = {};
  AppendBezierByLength(p0, p1, p2, p3, points, derivatives, tangents, lengths, normals, radials,
                       segmentLength, accuracy, 0.0f);
}

// p0 to p3 are references and must not refer to elements of the output sequences, because growing
// those can move their elements.
void Bezier::AppendBezierByLength(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                  const glm::vec3& p3, std::vector<glm::vec3>& points,
                                  std::vector<glm::vec3>& derivatives,
                                  std::vector<glm::vec3>& tangents, std::vector<float>& lengths,
                                  std::vector<glm::vec3>& normals, std::vector<glm::vec3>& radials,
                                  float segmentLength, float accuracy, float lengthOffset) {
  // The negated comparison refuses NaN as well as zero and negative values.
  if (!(segmentLength > 0.0f))
    throw std::invalid_argument("segmentLength: must be a positive number");
  const float steps = std::ceil(GetLengthEstimation(p0, p1, p2, p3) * accuracy);
  // A curve whose estimate is not a number has no usable length: it yields no samples, like a
  // curve of zero estimate.
  const int n = std::isnan(steps)                           ? 0
                : steps > static_cast<float>(kMaxFineSteps) ? -1
                                                            : static_cast<int>(steps);
  if (n < 0)
    throw std::length_error("curve too long to sample: " + std::to_string(steps) +
                            " fine steps, at most " + std::to_string(kMaxFineSteps));
  // With n = 0 this is infinity: the derivative below clamps it to 1, and the dt > 1 test then
  // returns before anything is appended.
  const float dt = 1.0f / static_cast<float>(n);

  const glm::vec3 startTangent = platform::math::Normalize(GetFirstDerivative(p0, p1, p2, p3, dt));
  glm::vec3 radial = glm::cross(startTangent, kUp);
  float previousTangentHeight = startTangent.y;
  if (dt > 1.0f) return;

  const std::size_t room = static_cast<std::size_t>(n) + 1;
  MakeRoom(points, room);
  MakeRoom(derivatives, room);
  MakeRoom(tangents, room);
  MakeRoom(lengths, room);
  MakeRoom(normals, room);
  MakeRoom(radials, room);

  // Every fine step and every emitted sample is one iteration; the samples are bounded by the
  // control polygon's length, which bounds any polyline inscribed in the curve. Exceeding the
  // bound means float rounding stalls the pull-back.
  const double polygon =
      static_cast<double>(glm::length(p1 - p0)) + glm::length(p2 - p1) + glm::length(p3 - p2);
  // For n = 100, a polygon of 10 and a segment length of 0.5 the bound is 204 + 40 + 16 = 260.
  const double iterationBound =
      2.0 * (static_cast<double>(n) + 2.0) + 2.0 * std::ceil(polygon / segmentLength) + 16.0;
  double iterations = 0.0;

  float t = dt;
  glm::vec3 previousPoint = p0;
  glm::vec3 lastSample = p0;
  float accumulated = 0.0f;
  float cumulativeLength = 0.0f;
  while (t <= 1.0f) {
    if (++iterations > iterationBound)
      throw std::runtime_error(
          "curve sampling does not converge: control points too far apart "
          "for float precision");
    // The last step snaps to exactly 1, which summed steps can miss through rounding. With n = 4
    // the walk visits 0.25, 0.5, 0.75 and 1.
    const float e = t + dt > 1.0f ? 1.0f : t;
    glm::vec3 point = GetPoint(p0, p1, p2, p3, e);
    const glm::vec3 back = previousPoint - point;
    // |previous - P| equals |P - previous| bit for bit: the squares do not see the sign.
    const float chord = glm::length(back);
    const float reached = accumulated + chord;
    float d = e;
    // The step overshot, so the point is pulled back along the chord to the wanted spacing, and d
    // goes one step back so that t = d + dt visits the same parameter again from the new point.
    // With spacing 0.01, 0.006 accumulated and a chord of 0.007, the point moves back 0.003. One
    // long step can thus emit several samples.
    if (reached > segmentLength) {
      point = point + (reached - segmentLength) * NormalizeKnown(back, chord);
      d = e - dt;
    }
    previousPoint = point;
    // The second condition emits the curve's end even when the remainder is shorter than a
    // segment.
    if (reached >= segmentLength || d == 1.0f) {
      // Measured straight between emitted samples, so the lengths belong to the emitted polyline
      // and not to the finer walk.
      cumulativeLength += glm::length(lastSample - point);
      lengths.push_back(cumulativeLength + lengthOffset);
      points.push_back(point);
      const glm::vec3 derivative = GetFirstDerivative(p0, p1, p2, p3, d);
      const glm::vec3 tangent = NormalizeFast(derivative);
      glm::vec3 normal;
      // While the tangent's height stays within 0.01 of the previous sample's, the frame is
      // rebuilt from kUp. Otherwise the last radial is held and the normal is turned from it:
      // radial (-1, 0, 0) with tangent (0, 0, 1) gives (0, 1, 0).
      if (std::abs(previousTangentHeight - tangent.y) < 0.01f) {
        radial = glm::cross(tangent, kUp);
        normal = kUp;
      } else {
        normal = glm::cross(radial, tangent);
      }
      radials.push_back(radial);
      normals.push_back(normal);
      derivatives.push_back(derivative);
      tangents.push_back(tangent);
      previousTangentHeight = tangent.y;
      accumulated = 0.0f;
      lastSample = point;
    } else {
      accumulated = reached;
    }
    t = d + dt;
  }
}

}  // namespace tarvo::Vantor::Gameplay
