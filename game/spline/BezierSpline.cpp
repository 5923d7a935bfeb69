/*
 * Holds a chain of cubic curves as control points, edits it while keeping the joints in shape, and
 * renders it into samples indexed by distance. For n curves there are 3n + 1 points and n + 1
 * modes: point 3k is joint k, with its handles on either side. Edits never render, so samples and
 * length stay as they were until UpdateSpline() or Render() runs. Distance queries read the
 * samples and trigger a first render themselves, while parameter queries evaluate the control
 * points directly through the cached matrix.
 */
#include "game/spline/BezierSpline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "game/spline/Bezier.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {
namespace {

// Normal of the very first sample, and the axis its radial is built from.
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);
// Besides throttling UpdateSpline(), this switches Render() between shared cached samples and
// samples private to the spline.
bool gContentAuthoring = false;

// Whole milliseconds, cut off rather than rounded: 0.9 ms is logged as 0.
void LogRenderTime(std::chrono::steady_clock::time_point started) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  platform::log::Info("Spline rendered in:{} ms",
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Indices stay int so that steps such as index - 1 can fall below zero and be tested; this
// converts at the point of use and checks nothing.
std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

// Starts with an empty sample set, not a null pointer, because the Rendered* accessors dereference
// samples_ even before any render.
BezierSpline::BezierSpline() : samples_(std::make_shared<const SplineSamples>()) {}

// Registers just the stored model. Samples, length and matrix are left out because rendering
// derives them from it.
void BezierSpline::Reflect(platform::content::TypeBuilder<BezierSpline>& b) {
  b.NonPublic("points", &BezierSpline::points_);
  b.NonPublic("modes", &BezierSpline::modes_);
  b.NonPublic("loop", &BezierSpline::loop_);
}

void BezierSpline::SetContentAuthoring(bool authoring) {
  gContentAuthoring = authoring;
}
bool BezierSpline::IsContentAuthoring() {
  return gContentAuthoring;
}

platform::Transform& BezierSpline::Xform() const {
  return transform();
}

// Takes the data as given: modes are not enforced and the counts are not checked against each
// other.
void BezierSpline::Load(std::vector<glm::vec3> points, std::vector<BezierControlPointMode> modes,
                        bool loop) {
  points_ = std::move(points);
  modes_ = std::move(modes);
  loop_ = loop;
  isNeedingUpdate_ = true;
}

// A joint shares its mode with both handles: indices 2, 3 and 4 all give mode 1, and 0 and 1 give
// mode 0.
BezierControlPointMode BezierSpline::GetControlPointMode(int index) const {
  return modes_[At((index + 1) / 3)];
}

void BezierSpline::SetLoop(bool loop) {
  loop_ = loop;
  if (loop) {
    modes_.back() = modes_.front();
    // Writing point 0 onto itself moves no handle by itself, but with loop_ already set it copies
    // the point to the end of the chain and enforces the seam's mode. Needs at least one curve.
    SetControlPoint(0, points_[0], Space::Local);
  }
}

// Moving a joint carries its handles along, so the curve keeps its shape there: taking joint 3
// from (3,0,0) to (3,1,0) adds (0,1,0) to points 2 and 4. Moving a handle instead leaves the joint
// alone, and EnforceMode() adjusts the opposite handle.
void BezierSpline::SetControlPoint(int index, const glm::vec3& pointIn, Space space) {
  // Copied first, since the argument may refer into points_, as it does when SetLoop() calls.
  glm::vec3 point = pointIn;
  if (space == Space::World) point = transform().InverseTransformPoint(point);
  isNeedingUpdate_ = true;
  const int count = ControlPointCount();
  if (index % 3 == 0) {
    const glm::vec3 delta = point - points_[At(index)];
    // In a loop the first and last points are one joint, so both get the new position, and the
    // handles to carry are 1 and count - 2.
    if (loop_ && index == 0) {
      points_[1] += delta;
      points_[At(count - 2)] += delta;
      points_[At(count - 1)] = point;
    } else if (loop_ && index == count - 1) {
      points_[0] = point;
      points_[1] += delta;
      points_[At(index - 1)] += delta;
    } else {
      // The end joints of an open spline have a handle on one side only.
      if (index > 0) points_[At(index - 1)] += delta;
      if (index + 1 < count) points_[At(index + 1)] += delta;
    }
  }
  points_[At(index)] = point;
  // Runs after the point is stored, because it works from the values in points_.
  EnforceMode(index);
}

void BezierSpline::SetControlPointMode(int index, BezierControlPointMode mode) {
  const int k = (index + 1) / 3;
  const int last = static_cast<int>(modes_.size()) - 1;
  modes_[At(k)] = mode;
  // The first and last modes describe the same joint in a loop and must stay equal.
  if (loop_) {
    if (k == 0)
      modes_[At(last)] = mode;
    else if (k == last)
      modes_[0] = mode;
  }
  EnforceMode(index);
}

// Adjusts one handle of the joint that `index` belongs to, from the other one. A handle passed as
// `index` stays put; for the joint itself the handle before it stays. So index 4 keeps 4 and moves
// 2, while 2 or 3 keeps 2 and moves 4.
void BezierSpline::EnforceMode(int index) {
  const int k = (index + 1) / 3;
  const BezierControlPointMode mode = modes_[At(k)];
  const int lastMode = static_cast<int>(modes_.size()) - 1;
  // An end of an open spline has no opposite handle to adjust.
  if (mode == BezierControlPointMode::Free || (!loop_ && (k == 0 || k == lastMode))) return;

  const int count = ControlPointCount();
  const int middle = 3 * k;
  int fixed, enforced;
  if (middle < index) {
    fixed = middle + 1;
    enforced = middle - 1;
  } else {
    fixed = middle - 1;
    enforced = middle + 1;
  }
  // Wraps around the seam of a loop, skipping the doubled joint. With 7 points, the handle before
  // joint 0 is 5 and the one after joint 6 is 1.
  if (fixed < 0) fixed = count - 2;
  if (enforced < 0) enforced = count - 2;
  if (fixed >= count) fixed = 1;
  if (enforced >= count) enforced = 1;

  const glm::vec3 joint = points_[At(middle)];
  // With the joint at (3,0,0), the fixed handle at (1,0,0) and the other at (3,4,0), Mirrored
  // gives (5,0,0), while Aligned keeps the distance of 4 and gives (7,0,0).
  glm::vec3 offset = joint - points_[At(fixed)];
  if (mode == BezierControlPointMode::Aligned)
    offset = platform::math::Normalize(offset) * glm::length(joint - points_[At(enforced)]);
  points_[At(enforced)] = joint + offset;
  isNeedingUpdate_ = true;
}

void BezierSpline::AddCurve() {
  // Taken before the points are added, because they would change which curve 0.9 falls on. The new
  // curve then continues straight from the last point.
  const glm::vec3 dir = GetDirection(0.9f);
  const glm::vec3 last = points_.back();
  points_.push_back(last + 1.5f * dir);
  points_.push_back(last + 4.5f * dir);
  points_.push_back(last + 9.0f * dir);
  modes_.push_back(modes_.back());
  // The former end joint, now an inner one: index 3 after growing from 4 to 7 points. Its incoming
  // handle stays and the new outgoing one is adjusted.
  EnforceMode(ControlPointCount() - 4);
  if (loop_) {
    // In a loop the new end lands on the start point, whatever distance was used above.
    points_.back() = points_.front();
    modes_.back() = modes_.front();
    EnforceMode(0);
  }
}

void BezierSpline::Reset() {
  points_ = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}};
  modes_ = {BezierControlPointMode::Free, BezierControlPointMode::Free};
  isNeedingUpdate_ = true;
}

void BezierSpline::Reverse() {
  std::reverse(points_.begin(), points_.end());
}

void BezierSpline::UpdateSpline() {
  const double now = platform::Time::GameTime();
  // A throttled call returns with isNeedingUpdate_ untouched, so a later call can still pick up
  // the change. After a render at 5.0, a call at 5.4 is skipped and one at 6.0 renders.
  if (!isTheFirstUpdate_ && gContentAuthoring && now - lastUpdateTime_ < 1.0) return;
  isTheFirstUpdate_ = false;
  lastUpdateTime_ = now;
  // Must precede Render(), which builds the world samples from this cached matrix and does not
  // read the transform.
  localToWorld_ = transform().localToWorldMatrix();
  Render();
  // Cleared before the event, so an edit made by a listener marks the spline again and the mark
  // survives.
  isNeedingUpdate_ = false;
  onUpdated_.Raise();
}

void BezierSpline::Render() {
  const auto started = std::chrono::steady_clock::now();
  hasRendered_ = true;
  // The cursor is an index into the old samples and means nothing in the new ones.
  cursor_ = 0;
  // Keeps rotation and scale but drops the translation, so world samples are relative to the
  // spline's origin and the cache lookup does not depend on where the track stands.
  const glm::mat3 m(localToWorld_);
  const bool shared = !gContentAuthoring;
  if (shared) {
    if (auto kept = SplineSampleCache::Find(points_, loop_, m)) {
      samples_ = std::move(kept);
      length_ = samples_->distances.empty() ? 0.0f : samples_->distances.back();
      LogRenderTime(started);
      return;
    }
  }
  // Samples nobody else holds are filled in place: a render of the same track reuses their
  // memory rather than touching fresh pages for every sample.
  std::shared_ptr<SplineSamples> fresh = samples_.use_count() == 1 && !shared
                                             ? std::const_pointer_cast<SplineSamples>(samples_)
                                             : std::make_shared<SplineSamples>();
  auto& points = fresh->localPoints;
  auto& derivatives = fresh->localDerivatives;
  auto& tangents = fresh->localTangents;
  auto& normals = fresh->localNormals;
  auto& radials = fresh->localRadials;
  auto& distances = fresh->distances;
  // Samples filled in place still hold the previous render; clear() drops the entries but keeps
  // the capacity.
  points.clear();
  derivatives.clear();
  tangents.clear();
  normals.clear();
  radials.clear();
  distances.clear();
  const int count = ControlPointCount();
  // With fewer than four points the arrays stay empty and the length is 0.
  if (count >= 4) {
    // Room for every curve's samples at once, so appending never reallocates on tracks whose
    // curves are no longer than their estimates.
    std::size_t capacity = 1;
    for (int i = 0; i < count - 3; i += 3) {
      const float steps =
          std::ceil(Bezier::GetLengthEstimation(points_[At(i)], points_[At(i + 1)],
                                                points_[At(i + 2)], points_[At(i + 3)]) *
                    ACCURACY);
      // A NaN estimate fails both comparisons and, like one that is too large, reserves nothing.
      // An estimate of 12.5 units gives 1250 steps and room for 1251 samples.
      if (steps >= 0.0f && steps <= static_cast<float>(Bezier::kMaxFineSteps))
        capacity += static_cast<std::size_t>(steps) + 1;
    }
    points.reserve(capacity);
    derivatives.reserve(capacity);
    tangents.reserve(capacity);
    normals.reserve(capacity);
    radials.reserve(capacity);
    distances.reserve(capacity);

    // The start sample is made by hand, because AppendBezierByLength() does not emit a curve's
    // first point. A tangent of (1,0,0) gives the radial (0,0,1).
    const glm::vec3 derivative =
        Bezier::GetFirstDerivative(points_[0], points_[1], points_[2], points_[3], 0.0f);
    const glm::vec3 tangent = platform::math::Normalize(derivative);
    points.push_back(points_[0]);
    derivatives.push_back(derivative);
    tangents.push_back(tangent);
    distances.push_back(0.0f);
    normals.push_back(kUp);
    radials.push_back(glm::cross(tangent, kUp));

    for (int i = 0; i < count - 3; i += 3) {
      // Passing the last distance so far as the offset makes distances run on across curves, and a
      // joint between two curves is stored once, as the end of the earlier one.
      Bezier::AppendBezierByLength(points_[At(i)], points_[At(i + 1)], points_[At(i + 2)],
                                   points_[At(i + 3)], points, derivatives, tangents, distances,
                                   normals, radials, LENGTH_CALCULATION_RESOLUTION, ACCURACY,
                                   distances.back());
    }
  }

  // Vectors are not normalized again after the matrix, so world tangents have unit length only
  // when the transform does not scale.
  const auto toWorld = [&m](const std::vector<glm::vec3>& local, std::vector<glm::vec3>& world) {
    world.resize(local.size());
    for (std::size_t i = 0; i < local.size(); ++i)
      world[i] = m * local[i];
  };
  toWorld(points, fresh->points);
  toWorld(derivatives, fresh->derivatives);
  toWorld(tangents, fresh->tangents);
  toWorld(normals, fresh->normals);
  toWorld(radials, fresh->radials);
  length_ = distances.empty() ? 0.0f : distances.back();
  // Assigned before `fresh` is moved into the cache. Once kept there the samples may be shared, so
  // they must not be changed.
  samples_ = fresh;
  if (shared) SplineSampleCache::Keep(points_, loop_, m, std::move(fresh));
  LogRenderTime(started);
}

// With distances 0, 0.01 and 0.02, a query for 0.015 gives i1 = 1, i2 = 2 and about 0.5. A spline
// of zero length asks for an update on each call.
float BezierSpline::GetDistanceLerp(float distance, int& i1, int& i2) {
  if (!hasRendered_ || length_ == 0.0f) UpdateSpline();
  const auto& d = samples_->distances;
  const int n = static_cast<int>(d.size());
  // A spline whose curves all have zero length has the start sample only.
  if (n < 2) {
    i1 = 0;
    i2 = 0;
    return distance >= length_ ? 1.0f : 0.0f;
  }
  // The ends are answered without a search and leave the cursor alone.
  if (distance >= length_) {
    i1 = n - 2;
    i2 = n - 1;
    return 1.0f;
  }
  if (distance <= 0.0f) {
    i1 = 0;
    i2 = 1;
    return 0.0f;
  }

  // The answer is the first i with d[i] < distance <= d[i + 1], that is one before the first
  // entry not below the distance. Try the previous answer and its successor, then gallop from
  // the start: O(log i) for an answer at index i.
  const auto fits = [&d, distance](int i) {
    return d[At(i)] < distance && distance <= d[At(i + 1)];
  };
  int i = -1;
  const int c = std::clamp(cursor_, 0, n - 2);
  if (fits(c)) {
    i = c;
  } else if (c + 1 <= n - 2 && fits(c + 1)) {
    i = c + 1;
  } else {
    int high = 1;
    // Doubles until the entry is no longer below the distance. If the first such entry is 11, high
    // goes 1, 2, 4, 8, 16, the search covers 8 to 16, and i becomes 10. Capping at n - 1 skips
    // nothing, as half of the capped value is not past the last entry tested.
    while (high < n - 1 && d[At(high)] < distance)
      high = std::min(n - 1, high * 2);
    const auto first = d.begin() + high / 2;
    const auto found = std::lower_bound(first, d.begin() + high + 1, distance);
    const int k = static_cast<int>(found - d.begin());
    if (k >= 1 && k < n && fits(k - 1)) i = k - 1;
  }
  // A NaN distance ends here, since it fails every comparison above; so does a distance array that
  // does not ascend.
  if (i < 0)
    throw std::runtime_error(
        "Distance is out of bounds, there must be a problem with length calculation.");
  cursor_ = i;
  i1 = i;
  i2 = i + 1;
  const float d1 = d[At(i)], d2 = d[At(i + 1)];
  if (d1 == d2) return 0.0f;
  return std::clamp((distance - d1) / (d2 - d1), 0.0f, 1.0f);
}

// Callers name both arrays through member pointers, so the choice can wait until the samples are
// final. The blend is linear per component and is not normalized.
glm::vec3 BezierSpline::Interpolate(SampleArray local, SampleArray world, float dist, Space space) {
  int i1 = 0, i2 = 0;
  // The lookup may render, which replaces the samples: pick the array after it.
  const float f = std::clamp(GetDistanceLerp(dist, i1, i2), 0.0f, 1.0f);
  const auto& values = (*samples_).*(space == Space::Local ? local : world);
  // No samples were rendered, so indices 0 and 0 would point at nothing.
  if (values.empty()) return glm::vec3(0.0f);
  const glm::vec3 a = values[At(i1)], b = values[At(i2)];
  return a + (b - a) * f;
}

glm::vec3 BezierSpline::GetPointAtDistance(float dist, Space space) {
  const glm::vec3 p = Interpolate(&SplineSamples::localPoints, &SplineSamples::points, dist, space);
  // Adds the translation that Render() left out, read from the live transform: moving the object
  // shows at once, whereas turning or scaling it needs UpdateSpline().
  return space == Space::World ? p + transform().position() : p;
}

glm::vec3 BezierSpline::GetTangentsAtDistance(float dist, Space space) {
  return Interpolate(&SplineSamples::localTangents, &SplineSamples::tangents, dist, space);
}

glm::vec3 BezierSpline::GetVelocityAtDistance(float dist, Space space) {
  return Interpolate(&SplineSamples::localDerivatives, &SplineSamples::derivatives, dist, space);
}

glm::vec3 BezierSpline::GetStandardNormalAtDistance(float dist, Space space) {
  return Interpolate(&SplineSamples::localNormals, &SplineSamples::normals, dist, space);
}

glm::vec3 BezierSpline::GetStandardRadialAtDistance(float dist, Space space) {
  return Interpolate(&SplineSamples::localRadials, &SplineSamples::radials, dist, space);
}

// Treats t as a share of the length: 0.25 of 40 gives 10. The result is 0 as long as nothing has
// been rendered.
float BezierSpline::GetDistance(float t) const {
  return std::clamp(t, 0.0f, 1.0f) * length_;
}

// Gives each curve an equal share of t, whatever its length. With 7 points, t = 0.75 scales to
// 1.5, giving index 3 and a curve parameter of 0.5. Needs at least four points.
int BezierSpline::SelectCurve(float& t) const {
  // Handled apart because scaling t = 1 would select a curve past the last one.
  if (t >= 1.0f) {
    t = 1.0f;
    return ControlPointCount() - 4;
  }
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(CurveCount());
  const int c = static_cast<int>(t);
  t -= static_cast<float>(c);
  return 3 * c;
}

glm::vec3 BezierSpline::GetPoint(float t) const {
  const int i = SelectCurve(t);
  const glm::vec3 p = Bezier::GetPoint(points_[At(i)], points_[At(i + 1)], points_[At(i + 2)],
                                       points_[At(i + 3)], t);
  // A w of 0 keeps the matrix's translation out, so unlike GetPointAtDistance() the caller has to
  // add the position.
  return glm::vec3(localToWorld_ * glm::vec4(p, 0.0f));
}

// The derivative is taken by the curve's own parameter, which runs from 0 to 1 on each curve, not
// by the spline-wide t.
glm::vec3 BezierSpline::GetVelocity(float t) const {
  const int i = SelectCurve(t);
  const glm::vec3 v = Bezier::GetFirstDerivative(points_[At(i)], points_[At(i + 1)],
                                                 points_[At(i + 2)], points_[At(i + 3)], t);
  return glm::vec3(localToWorld_ * glm::vec4(v, 0.0f));
}

glm::vec3 BezierSpline::GetDirection(float t) const {
  return platform::math::Normalize(GetVelocity(t));
}

}  // namespace tarvo::Vantor::Gameplay
