/*
 * Keeps shared vertex arrays and one index list per submesh, and checks indices as they come in.
 * Vertices go in first, then the submesh count, then triangles, because SetTriangles tests each
 * index against the vertices present at that moment. Bounds are stored, not computed on demand:
 * SetTriangles refreshes them by default, while replacing vertices alone leaves the old box until
 * RecalculateBounds.
 */
#include "platform/render/Mesh.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace platform {

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  // One empty submesh stays, as in a new mesh, so submesh 0 can be filled straight away. The name
  // is kept.
  subMeshes_.assign(1, {});
  bounds_ = {};
}

void Mesh::SetUVs(int channel, std::vector<glm::vec2> uv) {
  if (channel != 0)
    throw std::invalid_argument("channel: meshes keep texture coordinates of channel 0 only");
  uv_ = std::move(uv);
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 0) throw std::invalid_argument("count: a submesh count cannot be negative");
  subMeshes_.resize(static_cast<std::size_t>(count));
}

void Mesh::SetTriangles(const std::vector<int>& indices, int subMesh, bool calculateBounds,
                        int baseVertex) {
  if (subMesh < 0 || subMesh >= subMeshCount())
    throw std::out_of_range("subMesh: " + std::to_string(subMesh) + " is not one of the " +
                            std::to_string(subMeshCount()) + " submeshes");
  if (indices.size() % 3 != 0)
    throw std::invalid_argument("indices: " + std::to_string(indices.size()) +
                                " is not a whole number of triangles");
  auto& list = subMeshes_[static_cast<std::size_t>(subMesh)];
  list.resize(indices.size());
  const long long count = static_cast<long long>(vertices_.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Adding in long long keeps a large index plus baseVertex from overflowing before the range
    // check. Index 2 with baseVertex 4 is stored as 6 and needs at least 7 vertices.
    const long long index = static_cast<long long>(indices[i]) + baseVertex;
    if (index < 0 || index >= count)
      throw std::invalid_argument("indices: index " + std::to_string(index) + " misses the " +
                                  std::to_string(count) + " vertices");
    list[i] = static_cast<int>(index);
  }
  if (calculateBounds) RecalculateBounds();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount())
    throw std::out_of_range("subMesh: " + std::to_string(subMesh) + " is not one of the " +
                            std::to_string(subMeshCount()) + " submeshes");
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> all;
  all.reserve(indexCount());
  for (const auto& list : subMeshes_)
    all.insert(all.end(), list.begin(), list.end());
  return all;
}

std::size_t Mesh::indexCount() const {
  std::size_t n = 0;
  for (const auto& list : subMeshes_)
    n += list.size();
  return n;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from inverted extremes lets the first vertex set both corners. An x range of -1 to 3
  // ends as centre 1, extent 2.
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const auto& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

Mesh Mesh::Combine(const std::vector<CombineInstance>& instances, bool mergeSubMeshes) {
  Mesh out;
  // Settled over all sources before copying: appending normals from only some of them would shift
  // later ones onto the wrong vertices.
  bool allNormals = true, allUv = true;
  for (const auto& c : instances) {
    allNormals = allNormals && c.mesh->normals_.size() == c.mesh->vertices_.size();
    allUv = allUv && c.mesh->uv_.size() == c.mesh->vertices_.size();
  }
  // A new mesh already has one submesh; dropping it makes the unmerged result hold exactly one per
  // instance.
  out.subMeshes_.clear();
  if (mergeSubMeshes || instances.empty()) out.subMeshes_.emplace_back();
  for (const auto& c : instances) {
    const Mesh& m = *c.mesh;
    const auto& list = m.GetTriangles(c.subMeshIndex);
    // Taken before this source's vertices are appended, so it is their offset: after a 4-vertex
    // mesh, index 1 becomes 5. Two instances of the same mesh each copy its vertices.
    const int base = static_cast<int>(out.vertices_.size());
    out.vertices_.insert(out.vertices_.end(), m.vertices_.begin(), m.vertices_.end());
    if (allNormals) out.normals_.insert(out.normals_.end(), m.normals_.begin(), m.normals_.end());
    if (allUv) out.uv_.insert(out.uv_.end(), m.uv_.begin(), m.uv_.end());
    if (!mergeSubMeshes) out.subMeshes_.emplace_back();
    auto& target = out.subMeshes_.back();
    for (const int index : list)
      target.push_back(index + base);
  }
  out.RecalculateBounds();
  return out;
}

}  // namespace platform
