/*
 * Builds a box-shaped strip mesh along a spline for collision use. GenerateMeshCollider copies its
 * arguments into members and then runs GenerateSplineMesh, which reads them and fills the shared
 * vertex, normal and index lists: first the start plate, then the cross-sections, each joined to
 * the one before, then the end plate. Sections and plates take their axes from the spline tangent
 * and world up. Handing the finished mesh to a collider is a separate step, UpdateMeshCollider,
 * left to the caller.
 */
#include "game/mesh_generation/SplineColliderSurfaceGenerator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"
#include "platform/render/MeshTools.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using Space = BezierSpline::Space;
using platform::math::Normalize;
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);

struct Frame {
  glm::vec3 side, up;
};

// Gives the axes of a cross-section: for tangent (0,0,1) side is (1,0,0) and up is (0,1,0). On a
// slope up tilts with the track while side stays level. A tangent parallel to kUp has a zero cross
// product and so defines no side.
Frame FrameOf(const glm::vec3& tangent) {
  const glm::vec3 side = Normalize(glm::cross(kUp, tangent));
  return {side, Normalize(glm::cross(tangent, side))};
}

}  // namespace

void SplineColliderSurfaceGenerator::Settings::Reflect(
    platform::content::TypeBuilder<Settings>& b) {
  b.Field("height", &Settings::height);
  b.Field("stepLength", &Settings::stepLength);
}

std::shared_ptr<platform::Mesh> SplineColliderSurfaceGenerator::GenerateMeshCollider(
    const Settings& settings, float width, float verticalOffset,
    platform::Ref<platform::MeshCollider> meshCollider, BezierSpline& spline,
    std::shared_ptr<platform::PhysicMaterial> colliderMaterial) {
  settings_ = settings;
  width_ = width;
  verticalOffset_ = verticalOffset;
  meshCollider_ = meshCollider;
  colliderMaterial_ = std::move(colliderMaterial);
  spline_ = &spline;
  auto mesh = GenerateSplineMesh();
  spline_ = nullptr;
  return mesh;
}

std::shared_ptr<platform::Mesh> SplineColliderSurfaceGenerator::GenerateSplineMesh() {
  // Written as a negation so that NaN is refused too.
  if (!(settings_.stepLength > 0.0f)) throw std::invalid_argument("stepLength: must be positive");
  BezierSpline& s = *spline_;
  auto mesh = std::make_shared<platform::Mesh>();
  mesh->SetSubMeshCount(4);
  const float length = s.Length();
  const double sections = std::ceil(static_cast<double>(length / settings_.stepLength));
  // Also refuses NaN and infinity, whose cast to int would be undefined. At 1e7 sections of 8
  // vertices the indices still fit an int.
  if (!(sections <= 1e7)) throw std::invalid_argument("stepLength: too small for the spline");
  const int count = static_cast<int>(sections);
  vertices_.clear();
  normals_.clear();
  vertices_.reserve(static_cast<std::size_t>(count) * 8);
  normals_.reserve(static_cast<std::size_t>(count) * 8);
  indices_.assign(4, {});
  for (int k = 0; k < 3; ++k)
    indices_[static_cast<std::size_t>(k)].reserve(6 * count);
  indices_[3].reserve(8);

  {
    // The tangent is read at 0.01, the same lower bound the loop applies to section 0, so the
    // plate's corners coincide with that section's.
    const glm::vec3 tangent = s.GetTangentsAtDistance(0.01f, Space::Local);
    CreateCap(s.GetPointAtDistance(0.0f, Space::Local), tangent, FrameOf(tangent).up, false);
  }

  const float v = verticalOffset_, h = settings_.height;
  for (int i = 0; i <= count; ++i) {
    const float d = settings_.stepLength * static_cast<float>(i);
    const glm::vec3 p = s.GetPointAtDistance(d, Space::Local);
    const Frame f = FrameOf(s.GetTangentsAtDistance(std::max(d, 0.01f), Space::Local));
    // width_ is the full width, so 4 puts the corners 2 to each side. With verticalOffset_ 0.5 and
    // height 1 the faces lie 0.5 above and 0.5 below the spline point.
    const glm::vec3 w = f.side * width_ * 0.5f, n = f.up;
    const glm::vec3 top0 = p - w + n * v, top1 = p + w + n * v;
    const glm::vec3 bottom2 = p - w + n * (v - h), bottom3 = p + w + n * (v - h);
    // Each corner is stored twice, for the top or bottom face and for the side face, so that the
    // box edges keep separate normals. The start plate holds indices 0 to 3, so section i begins
    // at 4 + 8i.
    const int c = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {top0, top1, bottom2, bottom3, top0, top1, bottom2, bottom3});
    normals_.insert(normals_.end(), {n, n, -n, -n, -f.side, f.side, -f.side, f.side});
    if (i > 0) {
      const int q = c - 8;
      // Top and bottom list their corners in the same order with opposite flags, because the two
      // faces look in opposite directions. The same holds for the two sides.
      platform::MeshTools::GenerateQuad(c, c + 1, q, q + 1, false, indices_[0]);
      platform::MeshTools::GenerateQuad(c + 2, c + 3, q + 2, q + 3, true, indices_[1]);
      platform::MeshTools::GenerateQuad(q + 4, c + 4, q + 6, c + 6, true, indices_[2]);
      platform::MeshTools::GenerateQuad(q + 5, c + 5, q + 7, c + 7, false, indices_[2]);
    }
  }

  {
    const glm::vec3 tangent = s.GetTangentsAtDistance(length - 0.01f, Space::Local);
    CreateCap(s.GetPointAtDistance(length, Space::Local), tangent, FrameOf(tangent).up, true);
  }

  platform::MeshTools::ApplyToMesh(*mesh, vertices_, normals_, indices_);
  return mesh;
}

void SplineColliderSurfaceGenerator::CreateCap(const glm::vec3& pos, const glm::vec3& dir,
                                               const glm::vec3& normalIn, bool isReverse) {
  const glm::vec3 side = Normalize(glm::cross(normalIn, dir));
  const glm::vec3 normal = Normalize(normalIn);
  const glm::vec3 w = side * width_ * 0.5f;
  const float v = verticalOffset_, h = settings_.height;
  const int c = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), {pos - w + normal * v, pos + w + normal * v,
                                     pos - w + normal * (v - h), pos + w + normal * (v - h)});
  normals_.insert(normals_.end(), 4, -dir);
  platform::MeshTools::GenerateQuad(c, c + 1, c + 2, c + 3, isReverse, indices_[3]);
}

void SplineColliderSurfaceGenerator::UpdateMeshCollider(
    platform::MeshCollider& meshCollider, const platform::Mesh& mesh,
    std::shared_ptr<platform::PhysicMaterial> physicMaterial) {
  meshCollider.SetMesh(ToCollisionMesh(mesh));
  meshCollider.SetMaterial(std::move(physicMaterial));
}

}  // namespace tarvo::Vantor::Gameplay
