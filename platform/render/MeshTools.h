#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

namespace platform {

// Helpers of the mesh generators.
class MeshTools {
 public:
  // Appends the quad between edge (vup, vun) and the opposite edge (vdp, vdn) as two triangles:
  // (vup, vun, vdp) and (vun, vdn, vdp), or inverted (vup, vdp, vun) and (vun, vdp, vdn).
  static void GenerateQuad(int vup, int vun, int vdp, int vdn, bool isInverted,
                           std::vector<int>& subMeshIndices);

  // Positions, then normals, then submesh k's triangles from indices[k] (bounds recalculated,
  // no base vertex), then texture coordinates of channel 0. The mesh needs as many submeshes as
  // there are index lists.
  static void ApplyToMesh(Mesh& mesh, const std::vector<glm::vec3>& vertices,
                          const std::vector<glm::vec3>& normals,
                          const std::vector<std::vector<int>>& indices,
                          const std::vector<glm::vec2>& uv);
  // The same without texture coordinates.
  static void ApplyToMesh(Mesh& mesh, const std::vector<glm::vec3>& vertices,
                          const std::vector<glm::vec3>& normals,
                          const std::vector<std::vector<int>>& indices);
};

}  // namespace platform
