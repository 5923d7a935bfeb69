/*
 * Sweeps an elliptical tube along a spline, optionally shifted sideways by an offset, and closes
 * both ends. GenerateMesh checks the settings, sizes the shared vertex lists for body and caps
 * together, fills the body ring by ring, lets CreateCaps write the remaining vertices and then
 * uploads everything: submesh 0 is the body, 1 the start cap and 2 the end cap. The rings must be
 * built in order, since a nearly vertical ring borrows its side direction from the one before.
 * CreateMesh uses offset 0 and passes the result to the mesh filter.
 */
#include "game/mesh_generation/SplineTubeMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "game/mesh_generation/SettingChecks.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using Space = BezierSpline::Space;
using platform::math::Normalize;
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr float kDegToRad = 0.01745329252f;

// Angle in degrees between two directions; 0 when either is (nearly) zero.
float Angle(const glm::vec3& a, const glm::vec3& b) {
  const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos would return NaN.
  const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) / kDegToRad;
}

}  // namespace

void SplineTubeMeshGenerator::Reflect(platform::content::TypeBuilder<SplineTubeMeshGenerator>& b) {
  b.Field("spline", &SplineTubeMeshGenerator::spline);
  b.Field("meshFilter", &SplineTubeMeshGenerator::meshFilter);
  b.Field("radiusY", &SplineTubeMeshGenerator::radiusY);
  b.Field("radiusX", &SplineTubeMeshGenerator::radiusX);
  b.Field("radialResolution", &SplineTubeMeshGenerator::radialResolution);
  b.Field("lengthResolution", &SplineTubeMeshGenerator::lengthResolution);
  b.Field("forward", &SplineTubeMeshGenerator::forward);
  b.Field("binormalUpAngleAllowance", &SplineTubeMeshGenerator::binormalUpAngleAllowance);
  b.Field("uvTileDistance", &SplineTubeMeshGenerator::uvTileDistance);
  b.Field("highestPointLocal", &SplineTubeMeshGenerator::highestPointLocal);
  b.Field("lowestPointLocal", &SplineTubeMeshGenerator::lowestPointLocal);
}

void SplineTubeMeshGenerator::CreateMesh() {
  // GenerateMesh returns null for a spline shorter than one ring spacing, so the filter then gets
  // no mesh.
  meshFilter->SetMesh(GenerateMesh(0.0f));
}

void SplineTubeMeshGenerator::CheckSettings() const {
  // A ring needs three corners to enclose an area, and the index reserve in CreateCaps, 3r - 6,
  // relies on this bound too.
  if (radialResolution < 3) throw std::invalid_argument("radialResolution: at least 3");
  RequirePositiveSetting(lengthResolution, "lengthResolution");
  RequirePositiveSetting(uvTileDistance, "uvTileDistance");
  RequireFiniteSetting(radiusX, "radiusX");
  RequireFiniteSetting(radiusY, "radiusY");
  RequireFiniteSetting(binormalUpAngleAllowance, "binormalUpAngleAllowance");
}

bool SplineTubeMeshGenerator::IsShorterThanRingSpacing() const {
  // The negated comparison counts a NaN length as too short. With lengthResolution 2 the spacing
  // is 0.5, so length 0.4 is too short and 0.5 is not. lengthResolution must have been checked
  // first.
  return !(spline->Length() >= 1.0f / lengthResolution);
}

std::shared_ptr<platform::Mesh> SplineTubeMeshGenerator::GenerateMesh(float splineOffset) {
  CheckSettings();
  RequireFiniteSetting(splineOffset, "splineOffset");
  BezierSpline& s = *spline;
  mesh_ = std::make_shared<platform::Mesh>();
  mesh_->SetSubMeshCount(3);

  stepLength_ = 1.0f / lengthResolution;
  // The ring count of a spline shorter than the spacing would still be two; it gets no tube.
  if (IsShorterThanRingSpacing()) return nullptr;
  const float length = s.Length();
  // Counts the intervals between rings; there is one ring more. Length 10.2 at spacing 0.5 gives
  // 21 intervals and 22 rings.
  const double rings = std::ceil(static_cast<double>(length / stepLength_));
  if (!(rings <= 1e7)) throw std::invalid_argument("lengthResolution: too fine for the spline");
  const int c = static_cast<int>(rings);
  // Indices are ints.
  if ((rings + 1.0) * (radialResolution + 1.0) + 2.0 * radialResolution >
      static_cast<double>(std::numeric_limits<int>::max()))
    throw std::invalid_argument("radialResolution: too many vertices for the spline");

  const int r = radialResolution;
  // Each body ring holds r + 1 vertices, the extra one closing the texture seam, and each cap has
  // r of its own. For r = 8 and c = 20 that is 21 * 9 + 16 = 205.
  const std::size_t vertexCount = static_cast<std::size_t>(c + 1) * (r + 1) + 2 * r;
  vertices_.assign(vertexCount, glm::vec3(0.0f));
  normals_.assign(vertexCount, glm::vec3(0.0f));
  uvs_.assign(vertexCount, glm::vec2(0.0f));
  bodyTriIndices_.assign(static_cast<std::size_t>(c) * r * 6, 0);
  float highest = std::numeric_limits<float>::lowest();
  float lowest = std::numeric_limits<float>::max();

  std::size_t t = 0;
  for (int i = 0; i <= c; ++i) {
    // The last ring sits exactly at the end, where a whole step could overshoot: 21 * 0.5 is 10.5
    // on a spline of length 10.2.
    const float d = i < c ? static_cast<float>(i) * stepLength_ : length;
    const glm::vec3 p = s.GetPointAtDistance(d, Space::Local);
    highest = std::max(highest, p.y);
    lowest = std::min(lowest, p.y);
    const glm::vec3 tangent = s.GetTangentsAtDistance(std::max(d, 0.01f), Space::Local);

    glm::vec3 side = Normalize(glm::cross(kUp, tangent));
    // Keeps side, and with it the sign of splineOffset, from swapping when the spline runs against
    // forward. With forward (0,0,1), tangents along +z and -z both give side +x.
    if (glm::dot(tangent, forward) < 0.0f) side = -side;
    // Near vertical the cross product with kUp shrinks towards zero and its direction becomes
    // unreliable, so the previous ring's side is kept. This covers tangents close to straight up,
    // not straight down.
    if (Angle(kUp, tangent) < binormalUpAngleAllowance) side = prevBinormal_;
    prevBinormal_ = side;

    // Derived from the final side, so side, ringUp and tangent keep the same handedness after a
    // flip and the triangle winding still holds.
    const glm::vec3 ringUp = Normalize(glm::cross(tangent, side));
    const glm::vec3 centre = p + side * splineOffset;
    const float v = d / uvTileDistance;
    for (int j = 0; j < r; ++j) {
      // The -90 starts each ring at the bottom: for r = 4 the vertices lie at bottom, +side, top
      // and -side.
      const float theta =
          (360.0f / static_cast<float>(r) * static_cast<float>(j) - 90.0f) * kDegToRad;
      const glm::vec3 offset =
          side * (std::cos(theta) * radiusX) + ringUp * (std::sin(theta) * radiusY);
      const std::size_t at = static_cast<std::size_t>(i) * (r + 1) + j;
      vertices_[at] = centre + offset;
      normals_[at] = Normalize(offset);
      uvs_[at] = {static_cast<float>(j) / static_cast<float>(r), v};
      // Repeats the first vertex with u = 1. Without it the last strip would run from u = (r - 1)
      // / r back to 0 and squeeze the whole texture in reverse.
      if (j == 0) {
        const std::size_t seam = static_cast<std::size_t>(i) * (r + 1) + r;
        vertices_[seam] = vertices_[at];
        normals_[seam] = normals_[at];
        uvs_[seam] = {1.0f, v};
      }
      if (i < c) {
        // Two triangles join this ring to the next, r + 1 indices further on. For r = 4 and J = 0
        // they are 0, 1, 5 and 1, 6, 5. The seam vertex makes J + 1 valid at j = r - 1.
        const int J = i * (r + 1) + j;
        for (const int index : {J, J + 1, J + r + 1, J + 1, J + r + 2, J + r + 1})
          bodyTriIndices_[t++] = index;
      }
    }
  }
  highestPointLocal = highest + radiusY;
  lowestPointLocal = lowest - radiusY;

  // Must come before the upload, as it writes into the tail of the lists just filled.
  CreateCaps((c + 1) * (r + 1), splineOffset);

  mesh_->SetVertices(vertices_);
  mesh_->SetNormals(normals_);
  mesh_->SetUVs(0, uvs_);
  mesh_->SetTriangles(bodyTriIndices_, 0);
  mesh_->SetTriangles(startCapTriIndices_, 1);
  mesh_->SetTriangles(endCapTriIndices_, 2);
  return mesh_;
}

// Writes r vertices per cap from startVertIdx on, start cap first. The caps do not share the
// body's ring vertices because their normals run along the tube, not outwards from its centre.
// Their texture coordinates stay at the zero set in GenerateMesh.
void SplineTubeMeshGenerator::CreateCaps(int startVertIdx, float splineOffset) {
  BezierSpline& s = *spline;
  const int r = radialResolution;
  const float length = s.Length();
  startCapTriIndices_.clear();
  endCapTriIndices_.clear();
  startCapTriIndices_.reserve(static_cast<std::size_t>(r) * 3 - 6);
  endCapTriIndices_.reserve(static_cast<std::size_t>(r) * 3 - 6);

  const auto ring = [&](int first, float distance, const glm::vec3& tangent,
                        const glm::vec3& normal) {
    const glm::vec3 p = s.GetPointAtDistance(distance, Space::Local);
    const glm::vec3 side = Normalize(glm::cross(kUp, tangent));
    const glm::vec3 ringUp = Normalize(glm::cross(tangent, side));
    const glm::vec3 centre = p + side * splineOffset;
    for (int j = 0; j < r; ++j) {
      const float theta =
          (360.0f / static_cast<float>(r) * static_cast<float>(j) - 90.0f) * kDegToRad;
      const auto at = static_cast<std::size_t>(first + j);
      vertices_[at] =
          centre + side * (std::cos(theta) * radiusX) + ringUp * (std::sin(theta) * radiusY);
      normals_[at] = normal;
    }
  };

  const int start = startVertIdx;
  const glm::vec3 startTangent = s.GetTangentsAtDistance(0.01f, Space::Local);
  ring(start, 0.0f, startTangent, -startTangent);
  // A fan around the ring's first vertex, giving r - 2 triangles: r = 5 yields (1,0,2), (2,0,3)
  // and (3,0,4), relative to start.
  for (int k = 0; k <= r - 3; ++k)
    startCapTriIndices_.insert(startCapTriIndices_.end(), {start + k + 1, start, start + k + 2});

  const int end = start + r;
  const glm::vec3 endTangent = s.GetTangentsAtDistance(length - 0.01f, Space::Local);
  ring(end, length, endTangent, endTangent);
  // The same fan with the outer two corners swapped, since this cap faces the other way.
  for (int k = 0; k <= r - 3; ++k)
    endCapTriIndices_.insert(endCapTriIndices_.end(), {end + k + 2, end, end + k + 1});
}

}  // namespace tarvo::Vantor::Gameplay
