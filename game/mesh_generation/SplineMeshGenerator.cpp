/*
 * Sweeps a road surface with two hanging walls along a spline and closes it with a plate at each
 * end. GenerateSplineMesh fills the vertex, index and segment lists, uploads them to mesh_, hands
 * that to the mesh filter and then adds, updates or removes the collider. The lists stay in
 * members afterwards, together with a copy of the generated positions. SetCrossOverDistance works
 * on those lists, moving right-wall vertices and uploading again without sampling the spline for
 * new sections.
 */
#include "game/mesh_generation/SplineMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "game/mesh_generation/SettingChecks.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshTools.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using Space = BezierSpline::Space;
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);

}  // namespace

void SplineMeshGenerator::Reflect(platform::content::TypeBuilder<SplineMeshGenerator>& b) {
  b.Field("showGizmos", &SplineMeshGenerator::showGizmos);
  b.Field("distanceToEnd", &SplineMeshGenerator::distanceToEnd);
  b.Field("sphereRadius", &SplineMeshGenerator::sphereRadius);
  b.Field("addCollider", &SplineMeshGenerator::addCollider);
  b.Field("colliderMaterial", &SplineMeshGenerator::colliderMaterial);
  b.Field("meshFilter", &SplineMeshGenerator::meshFilter);
  b.Field("spline", &SplineMeshGenerator::spline);
  b.Field("stepLength", &SplineMeshGenerator::stepLength);
  b.Field("width", &SplineMeshGenerator::width);
  b.Field("height", &SplineMeshGenerator::height);
  b.Field("uvStepSuperSteps", &SplineMeshGenerator::uvStepSuperSteps);
  b.Field("hasZeroHeightBase", &SplineMeshGenerator::hasZeroHeightBase);
}

void SplineMeshGenerator::GenerateSplineMesh() {
  // These four checks come before mesh_ is touched, so a setting refused here leaves the earlier
  // mesh as it was.
  RequirePositiveSetting(stepLength, "stepLength");
  RequireFiniteSetting(width, "width");
  RequireFiniteSetting(height, "height");
  // The lower bound also keeps the modulo and the division for v below from using zero.
  if (uvStepSuperSteps < 1 || uvStepSuperSteps > 512)
    throw std::invalid_argument("uvStepSuperSteps: must lie in 1..512");
  BezierSpline& s = *spline;

  // The same Mesh object is refilled on each run, so holders of mesh() see the new geometry.
  if (mesh_ == nullptr) mesh_ = std::make_shared<platform::Mesh>();
  mesh_->Clear();
  mesh_->SetSubMeshCount(3);

  const float length = s.Length();
  // Length 10 with stepLength 3 gives 4 sections, at 0, 3, 6 and 9.
  const double sections = std::ceil(static_cast<double>(length / stepLength));
  if (!(sections <= 1e7)) throw std::invalid_argument("stepLength: too small for the spline");
  count_ = static_cast<int>(sections);
  vertexIndicesBySegment_.assign(static_cast<std::size_t>(count_), {0, 0});
  const std::size_t capacity = static_cast<std::size_t>(count_) * 6;
  vertices_.clear();
  normals_.clear();
  uvs_.clear();
  vertices_.reserve(capacity);
  normals_.reserve(capacity);
  uvs_.reserve(capacity);
  indices_.assign(3, {});
  for (auto& list : indices_)
    list.reserve(capacity);

  CreateCap(s.GetPointAtDistance(0.0f, Space::Local),
            s.GetTangentsAtDistance(stepLength, Space::Local), kUp, true);

  // Only y depends on the zero base; x and z still follow the normal. For an edge at y 5, n.y 1
  // and height 2 the wall ends at 3, or at -2 with hasZeroHeightBase.
  const auto bottomY = [this](const glm::vec3& edge, const glm::vec3& n) {
    return (hasZeroHeightBase ? 0.0f : edge.y) - n.y * height;
  };
  const float superSteps = static_cast<float>(uvStepSuperSteps);
  float d = 0.0f;
  // Stays kUp for a spline of length 0, where the loop does not run and the end plate still needs
  // an up direction.
  glm::vec3 lastNormal = kUp;
  for (int i = 0; i < count_; ++i) {
    // Section 0 takes its directions at stepLength, as the start plate does, but its position at
    // 0.
    const float f = i == 0 ? stepLength : d;
    const glm::vec3 n = s.GetStandardNormalAtDistance(f, Space::Local);
    const glm::vec3 radial = s.GetStandardRadialAtDistance(f, Space::Local);
    const glm::vec3 p = s.GetPointAtDistance(d, Space::Local);
    // v runs up and back down instead of jumping from 1 to 0: with uvStepSuperSteps 2 the sections
    // get 0, 0.5, 1, 0.5, 0.
    float v = static_cast<float>(i % (2 * uvStepSuperSteps)) / superSteps;
    if (v > 1.0f) v = 2.0f - v;

    const glm::vec3 left = p - radial * width, right = p + radial * width;
    glm::vec3 leftBottom = left - n * height, rightBottom = right - n * height;
    leftBottom.y = bottomY(left, n);
    rightBottom.y = bottomY(right, n);

    const int base = static_cast<int>(vertices_.size());
    // Both road edges are stored twice, since wall and road need different normals. Offsets 0 and
    // 1 are the left wall, 2 and 3 the road, 4 and 5 the right wall from top to bottom.
    vertices_.insert(vertices_.end(), {leftBottom, left, left, right, right, rightBottom});
    normals_.insert(normals_.end(), {-radial, -radial, n, n, radial, radial});
    uvs_.insert(uvs_.end(), {{0, v}, {1, v}, {1, v}, {0, v}, {0, v}, {1, v}});
    // Records the right wall for SetCrossOverDistance. The start plate uses four vertices, so
    // section 0 has base 4 and stores {8, 9}.
    vertexIndicesBySegment_[static_cast<std::size_t>(i)] = {base + 4, base + 5};
    if (i > 0) {
      const int p0 = base - 6;
      platform::MeshTools::GenerateQuad(p0, base, p0 + 1, base + 1, true, indices_[1]);
      platform::MeshTools::GenerateQuad(p0 + 2, base + 2, p0 + 3, base + 3, true, indices_[0]);
      platform::MeshTools::GenerateQuad(p0 + 4, base + 4, p0 + 5, base + 5, true, indices_[1]);
    }
    lastNormal = n;
    // Clamped so that the end plate is not sampled past the spline: 9 + 3 becomes 10 for length
    // 10.
    d = std::min(d + stepLength, length);
  }

  // The negated tangent points back into the body, as the start plate's does, so -dir faces
  // outwards at both ends and both use the same winding flag.
  CreateCap(s.GetPointAtDistance(d, Space::Local), -s.GetTangentsAtDistance(d, Space::Local),
            lastNormal, true);

  // Taken before a crossover offset can be applied; it shares the index layout of vertices_.
  originalVerticePositions_ = vertices_;
  Upload();
  meshFilter->SetMesh(mesh_);

  if (addCollider) {
    // A collider already held gets only the new shape; colliderMaterial is applied in
    // AddMeshCollider.
    if (colliderExists_ && meshCollider_)
      UpdateMeshCollider(*meshCollider_, *mesh_);
    else
      AddMeshCollider(meshFilter->gameObject(), *mesh_, colliderMaterial);
  } else if (colliderExists_ && meshCollider_) {
    RemoveMeshCollider(*meshCollider_);
  }
}

void SplineMeshGenerator::CreateCap(const glm::vec3& pos, const glm::vec3& dir, const glm::vec3& up,
                                    bool isReversed) {
  // The length equals width only when dir and up are unit vectors at right angles.
  const glm::vec3 side = glm::cross(dir, up) * width;
  const glm::vec3 down(0.0f, -height, 0.0f);
  glm::vec3 v0 = pos - side + down, v1 = pos - side, v2 = pos + side + down, v3 = pos + side;
  v0.y = (hasZeroHeightBase ? 0.0f : (pos - side).y) - height;
  v2.y = (hasZeroHeightBase ? 0.0f : (pos + side).y) - height;
  const int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), {v0, v1, v2, v3});
  uvs_.insert(uvs_.end(), {{0, 1}, {0, 0}, {1, 1}, {1, 0}});
  normals_.insert(normals_.end(), 4, -dir);
  platform::MeshTools::GenerateQuad(base, base + 1, base + 2, base + 3, isReversed, indices_[2]);
}

void SplineMeshGenerator::SetCrossOverDistance(float crossOverValue,
                                               const glm::vec3& crossoverOffset) {
  // Both tests are needed: a first generation refused for too many sections has already created
  // mesh_ but has no positions yet.
  if (mesh_ == nullptr || originalVerticePositions_.empty())
    throw std::logic_error("SetCrossOverDistance: generate the mesh first");
  const float limit = std::min(crossOverValue, spline->Length());
  float s = 0.0f;
  // Strictly before the limit: with stepLength 2 and a limit of 5, sections 0, 1 and 2 move. A
  // limit of zero or less moves none, and sections past it are left as they are.
  for (int i = 0; s < limit && i < count_; ++i, s += stepLength)
    ApplyCrossoverOffset(vertexIndicesBySegment_[static_cast<std::size_t>(i)], crossoverOffset);
}

void SplineMeshGenerator::ApplyCrossoverOffset(const std::array<int, 2>& vertexIndices,
                                               const glm::vec3& crossoverOffset) {
  for (const int index : vertexIndices) {
    const auto at = static_cast<std::size_t>(index);
    // Starts from the generated position, so repeating a call does not add the offset twice. The
    // indices must come from vertexIndicesBySegment_, as they are not range-checked.
    vertices_[at] = originalVerticePositions_[at] + crossoverOffset;
  }
  Upload();
}

void SplineMeshGenerator::Upload() {
  platform::MeshTools::ApplyToMesh(*mesh_, vertices_, normals_, indices_, uvs_);
}

void SplineMeshGenerator::AddMeshCollider(
    platform::GameObject& go, const platform::Mesh& mesh,
    const std::shared_ptr<platform::PhysicMaterial>& physicMaterial) {
  // An existing collider component is taken over, so repeated generation does not stack up a
  // second one.
  platform::MeshCollider* collider = go.GetComponent<platform::MeshCollider>();
  if (collider == nullptr)
    collider = &meshFilter->gameObject().AddComponent<platform::MeshCollider>();
  collider->SetMesh(ToCollisionMesh(mesh));
  collider->SetMaterial(physicMaterial);
  meshCollider_ = collider;
  colliderExists_ = true;
}

void SplineMeshGenerator::UpdateMeshCollider(platform::MeshCollider& collider,
                                             const platform::Mesh& mesh) {
  collider.SetMesh(ToCollisionMesh(mesh));
}

void SplineMeshGenerator::RemoveMeshCollider(platform::MeshCollider& collider) {
  // Destroy takes the collider out of every lookup and callback at once; the engine frees it at
  // the end of the frame.
  platform::Engine::Current().Destroy(collider);
  meshCollider_.Reset();
  colliderExists_ = false;
}

}  // namespace tarvo::Vantor::Gameplay
