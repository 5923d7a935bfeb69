/*
 * Gathers render mesh triangles into a CollisionMesh and answers nearest-point queries by testing
 * each triangle in world space. Both SetMesh forms replace the whole shared mesh rather than edit
 * it, so holders of the old one keep unchanged data. The query uses the triangles even when
 * convex_ is set, and a point inside a closed mesh gets a surface point, not itself.
 */
#include "platform/physics/MeshCollider.h"

#include <limits>

#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"

namespace platform {

std::shared_ptr<const CollisionMesh> MakeCollisionMesh(const Mesh& mesh) {
  auto out = std::make_shared<CollisionMesh>();
  // Positions are copied whole and in order, so the indices of every submesh can be appended
  // without an offset.
  out->positions = mesh.vertices();
  out->indices.reserve(mesh.indexCount());
  for (int k = 0; k < mesh.subMeshCount(); ++k)
    for (const int i : mesh.GetTriangles(k))
      out->indices.push_back(static_cast<std::uint32_t>(i));
  return out;
}

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
  auto mesh = std::make_shared<CollisionMesh>();
  mesh->positions = std::move(positions);
  mesh->indices = std::move(indices);
  SetMesh(std::shared_ptr<const CollisionMesh>(std::move(mesh)));
}

void MeshCollider::SetConvex(bool convex) {
  convex_ = convex;
  ShapeChanged();
}

glm::vec3 MeshCollider::ClosestPointWorld(const glm::vec3& position) const {
  // With no triangles to measure, the answer is the object's position, without center_.
  if (!mesh_ || mesh_->triangleCount() == 0) return transform().position();
  const glm::mat4& m = transform().localToWorldMatrix();
  const glm::vec3 offset = center_;
  auto world = [&](std::uint32_t i) {
    // The offset is added before the matrix so that it scales and rotates with the object. at()
    // throws std::out_of_range for an index beyond the positions.
    return glm::vec3(m * glm::vec4(mesh_->positions.at(i) + offset, 1.0f));
  };
  glm::vec3 best = world(mesh_->indices[0]);
  float bestDistance = std::numeric_limits<float>::max();
  // Leftover indices that do not fill a triangle are skipped: with 7 indices, t takes 0 and 3.
  for (std::size_t t = 0; t + 2 < mesh_->indices.size(); t += 3) {
    const glm::vec3 q =
        detail::ClosestOnTriangle(position, world(mesh_->indices[t]), world(mesh_->indices[t + 1]),
                                  world(mesh_->indices[t + 2]));
    const glm::vec3 d = q - position;
    const float d2 = glm::dot(d, d);
    if (d2 < bestDistance) {
      bestDistance = d2;
      best = q;
    }
  }
  return best;
}

}  // namespace platform
