#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

class Mesh;

// Triangles a MeshCollider is built from, in the collider object's local space. Kept by shared
// pointer and never changed once handed over, so the physics world can point into it.
struct CollisionMesh {
  std::vector<glm::vec3> positions;
  std::vector<std::uint32_t> indices;  // three per triangle

  std::size_t triangleCount() const { return indices.size() / 3; }
};

// The triangles of every submesh of a mesh, for a mesh collider.
std::shared_ptr<const CollisionMesh> MakeCollisionMesh(const Mesh& mesh);

}  // namespace platform
