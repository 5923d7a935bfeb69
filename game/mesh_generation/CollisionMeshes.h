#pragma once

#include <memory>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/render/Mesh.h"

namespace tarvo::Vantor::Gameplay {

// The triangles of every submesh of a mesh, for a mesh collider.
inline std::shared_ptr<const platform::CollisionMesh> ToCollisionMesh(const platform::Mesh& mesh) {
  auto out = std::make_shared<platform::CollisionMesh>();
  out->positions = mesh.vertices();
  const auto all = mesh.triangles();
  out->indices.assign(all.begin(), all.end());
  return out;
}

}  // namespace tarvo::Vantor::Gameplay
