#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

// Axis-aligned box around a mesh's vertices, in the mesh's own space.
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};  // half the size on each axis

  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  glm::vec3 size() const { return extents * 2.0f; }
  bool operator==(const Bounds&) const = default;
};

// Triangle geometry: vertex positions with optional normals and texture coordinates (channel 0),
// and one triangle index list per submesh. Indices refer to the shared vertex arrays.
class Mesh {
 public:
  std::string name;

  // Removes all vertex data and triangles; the submesh count becomes 1.
  void Clear();

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  // Texture coordinates of channel 0 (the only channel meshes keep).
  const std::vector<glm::vec2>& uv() const { return uv_; }
  std::size_t vertexCount() const { return vertices_.size(); }

  void SetVertices(std::vector<glm::vec3> vertices) { vertices_ = std::move(vertices); }
  void SetNormals(std::vector<glm::vec3> normals) { normals_ = std::move(normals); }
  // Throws std::invalid_argument for a channel other than 0.
  void SetUVs(int channel, std::vector<glm::vec2> uv);

  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  // Adds empty submeshes or drops the last ones.
  void SetSubMeshCount(int count);
  // Replaces a submesh's triangle list; `baseVertex` is added to every index. Throws
  // std::out_of_range for a missing submesh, std::invalid_argument when the count is not a
  // multiple of 3 or an index misses the vertices.
  void SetTriangles(const std::vector<int>& indices, int subMesh, bool calculateBounds = true,
                    int baseVertex = 0);
  const std::vector<int>& GetTriangles(int subMesh) const;
  // Every submesh's triangles, in submesh order.
  std::vector<int> triangles() const;
  std::size_t indexCount() const;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();

  // One source of Combine: all of a mesh's vertices and the triangles of one of its submeshes.
  struct CombineInstance {
    const Mesh* mesh = nullptr;
    int subMeshIndex = 0;
  };
  // Joins meshes as they are (no transform). With mergeSubMeshes every instance's triangles
  // land in one submesh; otherwise each instance becomes a submesh of its own, in order. Normals
  // and texture coordinates survive only when every source has them.
  static Mesh Combine(const std::vector<CombineInstance>& instances, bool mergeSubMeshes);

  bool operator==(const Mesh&) const = default;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uv_;
  std::vector<std::vector<int>> subMeshes_{1};
  Bounds bounds_;
};

}  // namespace platform
