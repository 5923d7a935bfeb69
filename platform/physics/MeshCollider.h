#pragma once

#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/CollisionMesh.h"

namespace platform {

// Triangles in the object's local space. A static collider (or one on a kinematic body) uses
// them as they are; on a dynamic body, or with `convex` set, their convex hull is used. A
// collider without triangles takes no part in the world. Content names the triangles by a mesh
// asset's path (field "mesh"), as a mesh filter names its mesh.
class MeshCollider final : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Mesh; }

  const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const CollisionMesh> mesh);
  void SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
  bool convex() const { return convex_; }
  void SetConvex(bool convex);

  static void Reflect(content::TypeBuilder<MeshCollider>& b);

 protected:
  // The nearest point on the triangles' surface.
  glm::vec3 ClosestPointWorld(const glm::vec3& position) const override;

 private:
  std::shared_ptr<const CollisionMesh> mesh_;
  bool convex_ = false;
};

}  // namespace platform
