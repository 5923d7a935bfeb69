/*
 * Checks generated meshes as plain geometry, then the component that puts them on game objects.
 * Each ShapeCase pairs a factory with the bounds it should fill, and one parameterised test runs
 * the factory and walks the vertices and triangles of the result. A separate test builds objects
 * in an Engine and compares the mesh pointers their filters end up with.
 */
#include "platform/render/Primitives.h"

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/PrimitiveMesh.h"

namespace platform {
namespace {

struct ShapeCase {
  std::string name;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
  // instead of raw bytes.
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
  // A factory rather than a finished mesh, so the shape is built inside the test and not while the
  // suite is being registered.
  std::function<Mesh()> make;
  glm::vec3 size;  // expected bounds size
};

class PrimitivesTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitivesTest, FillsItsBoundsAndEveryFaceAndNormalPointsOutwards) {
  const ShapeCase& c = GetParam();
  const Mesh mesh = c.make();
  ASSERT_GT(mesh.vertexCount(), 0u);
  ASSERT_EQ(mesh.vertexCount(), mesh.normals().size());
  ASSERT_EQ(mesh.vertexCount(), mesh.uv().size());
  ASSERT_EQ(1, mesh.subMeshCount());
  // The outward checks below use a point's position as its outward direction, which holds only for
  // a shape centred on the origin.
  EXPECT_NEAR(0.0f, glm::length(mesh.bounds().center), 1e-4f);
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(c.size[axis], mesh.bounds().size()[axis], 1e-3f) << "axis " << axis;

  const auto& v = mesh.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(1.0f, glm::length(mesh.normals()[i]), 1e-4f) << "vertex " << i;
    // A vertex at the origin has no outward direction: its dot product would be 0 and fail the
    // check.
    if (glm::length(v[i]) > 1e-4f) {
      // For the 2 x 1 x 3 box, the corner (1, 0.5, 1.5) with normal (1, 0, 0) gives 1.
      EXPECT_GT(glm::dot(mesh.normals()[i], v[i]), 0.0f) << "vertex " << i;
    }
    EXPECT_GE(mesh.uv()[i].x, 0.0f);
    EXPECT_LE(mesh.uv()[i].x, 1.0f);
  }
  // The shapes are convex about the origin, so an outward face has its normal along the
  // direction from the centre to the face.
  const auto& t = mesh.GetTriangles(0);
  int faces = 0;
  for (std::size_t i = 0; i < t.size(); i += 3) {
    const glm::vec3 a = v[static_cast<std::size_t>(t[i])],
                    b = v[static_cast<std::size_t>(t[i + 1])],
                    d = v[static_cast<std::size_t>(t[i + 2])];
    // The sign follows the winding: swapping two indices of a triangle flips n and fails the check
    // below.
    const glm::vec3 n = glm::cross(b - a, d - a);
    if (glm::length(n) < 1e-7f) continue;  // the poles' collapsed triangles
    ++faces;
    EXPECT_GT(glm::dot(n, (a + b + d) / 3.0f), 0.0f) << "triangle " << i / 3 << " faces inwards";
  }
  // Keeps the loop from passing merely because nearly all triangles were skipped as collapsed.
  EXPECT_GT(faces, 8);
}

// The last argument turns each name into a test name suffix, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitivesTest,
    ::testing::Values(
        ShapeCase{"Box",
                  [] {
                    return primitives::Box({2, 1, 3});
                  },
                  {2, 1, 3}},
        ShapeCase{"Sphere", [] { return primitives::Sphere(0.5f, 16, 8); }, {1, 1, 1}},
        ShapeCase{"Cylinder", [] { return primitives::Cylinder(1.0f, 3.0f, 12); }, {2, 3, 2}},
        ShapeCase{"Cone", [] { return primitives::Cone(0.5f, 2.0f, 12); }, {1, 2, 1}},
        ShapeCase{"Capsule", [] { return primitives::Capsule(0.5f, 3.0f, 12, 4); }, {1, 3, 1}},
        ShapeCase{"ShortCapsuleIsASphere",
                  [] { return primitives::Capsule(0.5f, 0.2f, 12, 4); },
                  {1, 1, 1}},
        ShapeCase{"RoundedBox",
                  [] {
                    return primitives::RoundedBox({2, 1, 1.5f}, 0.2f, 3);
                  },
                  {2, 1, 1.5f}},
        ShapeCase{"RoundedBoxWithTheLargestRadius",
                  [] {
                    // The radius of 5 far exceeds half the side, 0.5, yet the bounds must stay 1 x
                    // 1 x 1.
                    return primitives::RoundedBox({1, 1, 1}, 5.0f, 3);
                  },
                  {1, 1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(PrimitiveMeshTest, FillsTheMeshFilterAndSharesMeshesOfTheSameShape) {
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  auto make = [&](PrimitiveShape shape, glm::vec3 size) -> const MeshFilter& {
    GameObject& go = engine.CreateGameObject("Shape", &scene);
    // Inactive while the fields are set, so activation finds the final shape and size.
    go.SetActive(false);
    auto& p = go.AddComponent<PrimitiveMesh>();
    p.shape = shape;
    p.size = size;
    go.SetActive(true);
    const MeshFilter* filter = go.GetComponent<MeshFilter>();
    EXPECT_NE(nullptr, filter) << "a MeshFilter is added when missing";
    return *filter;
  };
  const MeshFilter& a = make(PrimitiveShape::Cylinder, {1, 2, 1});
  const MeshFilter& b = make(PrimitiveShape::Cylinder, {1, 2, 1});
  const MeshFilter& c = make(PrimitiveShape::Cylinder, {1, 3, 1});
  ASSERT_NE(nullptr, a.mesh());
  // Compares addresses, not geometry: equal shape and size must yield the very same mesh object.
  EXPECT_EQ(a.mesh(), b.mesh());
  EXPECT_NE(a.mesh(), c.mesh());
  EXPECT_NEAR(3.0f, c.mesh()->bounds().size().y, 1e-4f);
}

}  // namespace
}  // namespace platform
