/*
 * Converts between distances along the track and points in the world, using the spline's rendered
 * samples. At goes from distance to point by blending the two samples around IndexAt's result;
 * Project goes back by finding the nearest sample and letting Refine place the foot between
 * samples. Attach has to succeed first, since these dereference the spline without a test, whereas
 * length() returns 0 when there is none. Sampled points are relative to the spline's position, so
 * origin_ is added before they meet world points.
 */
#include "game/autoplay/TrackView.h"

#include <algorithm>
#include <limits>

#include "platform/core/Transform.h"

namespace vantor::app {

using tarvo::Vantor::Gameplay::BezierSpline;

bool TrackView::Attach(BezierSpline& spline) {
  // The returned point is dropped; the query is made so that the spline fills its samples.
  if (spline.RenderedDistances().size() < 2) spline.GetPointAtDistance(0.0f);
  if (spline.RenderedDistances().size() < 2) {
    spline_.Reset();
    return false;
  }
  spline_ = platform::Ref<BezierSpline>(spline);
  // Read once, so a track moved afterwards has to be attached again.
  origin_ = spline.transform().position();
  return true;
}

float TrackView::length() const {
  const BezierSpline* s = spline_.Get();
  return s != nullptr ? s->Length() : 0.0f;
}

int TrackView::IndexAt(float d) const {
  const auto& distances = spline_->RenderedDistances();
  // The last segment's start, not the last sample, so callers can read i + 1: five samples give 3.
  const int last = static_cast<int>(distances.size()) - 2;
  const auto it = std::upper_bound(distances.begin(), distances.end(), d);
  // For distances 0, 1, 2 and d = 1, upper_bound stops at index 2, giving sample 1.
  return std::clamp(static_cast<int>(it - distances.begin()) - 1, 0, last);
}

TrackView::Frame TrackView::At(float distance) const {
  const BezierSpline& s = *spline_;
  const auto& d = s.RenderedDistances();
  const int i = IndexAt(distance);
  const float span = d[i + 1] - d[i];
  // Two samples at the same distance would divide by zero; the first is used as it is.
  const float f = span > 0.0f ? std::clamp((distance - d[i]) / span, 0.0f, 1.0f) : 0.0f;
  const auto lerp = [i, f](const std::vector<glm::vec3>& v) {
    return v[i] + (v[i + 1] - v[i]) * f;
  };
  Frame frame;
  frame.point = lerp(s.RenderedPoints()) + origin_;
  // A blend of two directions is generally not of unit length. The radial keeps its own length,
  // because lateral offsets are counted in it.
  frame.tangent = glm::normalize(lerp(s.RenderedTangents()));
  frame.radial = lerp(s.RenderedRadials());
  return frame;
}

float TrackView::SquaredDistanceTo(int i, const glm::vec3& p) const {
  const glm::vec3 v = spline_->RenderedPoints()[i] + origin_ - p;
  return glm::dot(v, v);
}

// The distance of the foot of `p` on the two segments around sample i.
float TrackView::Refine(int i, const glm::vec3& p) const {
  const auto& points = spline_->RenderedPoints();
  const auto& d = spline_->RenderedDistances();
  const int n = static_cast<int>(points.size());
  float best = d[i];
  float bestSquared = std::numeric_limits<float>::max();
  // The first and last samples have one neighbouring segment instead of two: with n = 5 and i = 4,
  // a is just 3.
  for (int a = std::max(0, i - 1); a <= std::min(i, n - 2); ++a) {
    const glm::vec3 pa = points[a] + origin_, ab = points[a + 1] - points[a];
    const float ll = glm::dot(ab, ab);
    const float t = ll > 0.0f ? std::clamp(glm::dot(p - pa, ab) / ll, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 foot = pa + ab * t;
    const float sq = glm::dot(p - foot, p - foot);
    if (sq < bestSquared) {
      bestSquared = sq;
      best = d[a] + (d[a + 1] - d[a]) * t;
    }
  }
  return best;
}

float TrackView::Project(const glm::vec3& p, float hint, float window) const {
  const int n = static_cast<int>(spline_->RenderedDistances().size());
  int from = 0, to = n - 1;
  if (window >= 0.0f) {
    from = IndexAt(hint - window);
    // The extra 1 takes in the end sample of the segment that holds hint + window.
    to = IndexAt(hint + window) + 1;
  }
  // Coarse, then fine around the best coarse sample: samples are 1 cm apart, and a track bends
  // far less than that in 8 of them.
  const int stride = to - from > 32 ? 8 : 1;
  int best = from;
  float bestSquared = std::numeric_limits<float>::max();
  for (int i = from; i <= to; i += stride) {
    const float sq = SquaredDistanceTo(i, p);
    if (sq < bestSquared) {
      bestSquared = sq;
      best = i;
    }
  }
  if (stride > 1) {
    // Also covers a tail the coarse steps missed: over 0 to 100 they end at 96, and a best of 96
    // is searched from 88 to 100.
    const int lo = std::max(0, best - stride), hi = std::min(n - 1, best + stride);
    for (int i = lo; i <= hi; ++i) {
      const float sq = SquaredDistanceTo(i, p);
      if (sq < bestSquared) {
        bestSquared = sq;
        best = i;
      }
    }
  }
  return Refine(best, p);
}

float TrackView::Lateral(const glm::vec3& p, float distance) const {
  const Frame f = At(distance);
  const float rr = glm::dot(f.radial, f.radial);
  // Dividing by the squared length gives multiples of the radial: 3 units along a radial of length
  // 2 is 6 / 4 = 1.5.
  return rr > 0.0f ? glm::dot(p - f.point, f.radial) / rr : 0.0f;
}

}  // namespace vantor::app
