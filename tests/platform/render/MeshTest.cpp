/*
 * Builds tiny meshes by hand and compares their index lists, bounds and attribute counts with
 * values worked out on paper. The quad helper feeds the mesh and combine tests, while the tool
 * tests pass in raw indices and vertices. No engine or renderer is needed, as everything is read
 * back from the mesh itself.
 */
#include "platform/render/Mesh.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/render/MeshTools.h"

namespace platform {
namespace {

// The two triangles share vertices 1 and 2 but sit in separate submeshes, so a test can pick
// either half.
Mesh Quad(const glm::vec3& offset) {
  Mesh m;
  m.SetVertices({offset + glm::vec3(0, 0, 0), offset + glm::vec3(1, 0, 0),
                 offset + glm::vec3(0, 0, 1), offset + glm::vec3(1, 0, 1)});
  m.SetNormals(std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
  m.SetUVs(0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  m.SetSubMeshCount(2);
  m.SetTriangles({0, 1, 2}, 0);
  m.SetTriangles({1, 3, 2}, 1);
  return m;
}

TEST(MeshTest, TrianglesAreCheckedAndBoundsFollowTheVertices) {
  Mesh m = Quad({2, 0, 0});
  EXPECT_EQ(glm::vec3(2, 0, 0), m.bounds().min());
  EXPECT_EQ(glm::vec3(3, 0, 1), m.bounds().max());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 3, 2}), m.triangles());
  EXPECT_EQ(6u, m.indexCount());
  // With four vertices and two submeshes, these fail on an incomplete triangle, an index one past
  // the last vertex and a submesh one past the last.
  EXPECT_THROW(m.SetTriangles({0, 1}, 0), std::invalid_argument);
  EXPECT_THROW(m.SetTriangles({0, 1, 4}, 0), std::invalid_argument);
  EXPECT_THROW(m.SetTriangles({0, 1, 2}, 2), std::out_of_range);
  EXPECT_THROW(m.SetUVs(1, {}), std::invalid_argument);
  // The final 2 is added to each index, so 0, 0, 1 is stored as 2, 2, 3.
  m.SetTriangles({0, 0, 1}, 1, false, 2);
  EXPECT_EQ((std::vector<int>{2, 2, 3}), m.GetTriangles(1));
  m.Clear();
  EXPECT_EQ(0u, m.vertexCount());
  EXPECT_EQ(1, m.subMeshCount());
  EXPECT_EQ(Bounds{}, m.bounds());
}

TEST(MeshTest, CombineKeepsOrMergesSubmeshes) {
  const Mesh a = Quad({0, 0, 0}), b = Quad({0, 0, 5});
  const Mesh merged = Mesh::Combine({{&a, 0}, {&b, 1}}, true);
  ASSERT_EQ(1, merged.subMeshCount());
  EXPECT_EQ(8u, merged.vertexCount());
  // Only the named submesh of each source comes along.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 7, 6}), merged.GetTriangles(0));
  EXPECT_EQ(glm::vec3(1, 0, 6), merged.bounds().max());
  EXPECT_EQ(8u, merged.normals().size());
  EXPECT_EQ(8u, merged.uv().size());

  Mesh bare;
  bare.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  bare.SetTriangles({0, 1, 2}, 0);
  // The bare mesh has no normals or UVs, so the result drops them for both sources.
  const Mesh separate = Mesh::Combine({{&a, 1}, {&bare, 0}}, false);
  ASSERT_EQ(2, separate.subMeshCount());
  EXPECT_EQ((std::vector<int>{1, 3, 2}), separate.GetTriangles(0));
  EXPECT_EQ((std::vector<int>{4, 5, 6}), separate.GetTriangles(1));
  EXPECT_TRUE(separate.normals().empty());
  EXPECT_TRUE(separate.uv().empty());
}

TEST(MeshToolsTest, QuadsWindBothWays) {
  std::vector<int> list;
  // Flipping swaps the last two indices of each triangle, and the second call appends to the list.
  MeshTools::GenerateQuad(10, 11, 12, 13, false, list);
  MeshTools::GenerateQuad(10, 11, 12, 13, true, list);
  EXPECT_EQ((std::vector<int>{10, 11, 12, 11, 13, 12, 10, 12, 11, 11, 12, 13}), list);
}

TEST(MeshToolsTest, ApplyToMeshUploadsEverySubmesh) {
  Mesh m;
  m.SetSubMeshCount(2);
  MeshTools::ApplyToMesh(m, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                         {{0, 1, 2}, {2, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}});
  EXPECT_EQ(3u, m.vertexCount());
  EXPECT_EQ((std::vector<int>{2, 1, 0}), m.GetTriangles(1));
  EXPECT_EQ(glm::vec3(1, 2, 0), m.bounds().max());
  EXPECT_EQ(3u, m.uv().size());
  // Reusing the mesh shows that empty input replaces the earlier normals and triangles.
  MeshTools::ApplyToMesh(m, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {}, {{0, 1, 2}, {}});
  EXPECT_TRUE(m.normals().empty());
  EXPECT_TRUE(m.GetTriangles(1).empty());
}

}  // namespace
}  // namespace platform
