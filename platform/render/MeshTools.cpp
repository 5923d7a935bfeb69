/*
 * Builds index lists for quads and moves finished generator arrays into a mesh in the order its
 * checks require.
 */
#include "platform/render/MeshTools.h"

namespace platform {

void MeshTools::GenerateQuad(int vup, int vun, int vdp, int vdn, bool isInverted,
                             std::vector<int>& subMeshIndices) {
  // Both forms split the quad along the vun–vdp diagonal; inverting swaps two corners of each
  // triangle, which reverses the winding and so the side it faces.
  if (isInverted)
    subMeshIndices.insert(subMeshIndices.end(), {vup, vdp, vun, vun, vdp, vdn});
  else
    subMeshIndices.insert(subMeshIndices.end(), {vup, vun, vdp, vun, vdn, vdp});
}

void MeshTools::ApplyToMesh(Mesh& mesh, const std::vector<glm::vec3>& vertices,
                            const std::vector<glm::vec3>& normals,
                            const std::vector<std::vector<int>>& indices) {
  // Vertices must precede the triangles, since SetTriangles rejects indices beyond the current
  // vertices and computes bounds from them.
  mesh.SetVertices(vertices);
  mesh.SetNormals(normals);
  for (std::size_t k = 0; k < indices.size(); ++k)
    mesh.SetTriangles(indices[k], static_cast<int>(k), true, 0);
}

void MeshTools::ApplyToMesh(Mesh& mesh, const std::vector<glm::vec3>& vertices,
                            const std::vector<glm::vec3>& normals,
                            const std::vector<std::vector<int>>& indices,
                            const std::vector<glm::vec2>& uv) {
  ApplyToMesh(mesh, vertices, normals, indices);
  mesh.SetUVs(0, uv);
}

}  // namespace platform
