/*
 * Checks the road mesh built along a spline: a cross-section of six vertices at every step, a
 * closing plate at each end, and separate submeshes for road, walls and plates. The fixture wires
 * one generator to a track and a mesh filter, and each test sets the track, generates, and reads
 * the vertices back by section and corner. Later tests change state between calls, because moving
 * a wall needs a generated mesh and works from its original positions, and the collider is added,
 * refreshed or removed with each generation.
 */
#include "game/mesh_generation/SplineMeshGenerator.h"

#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/game/mesh_generation/TrackFixture.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;
using testing::Straight;
using testing::TrackWorld;

// Holds a generator with step 1, width 1 and height 0.5, so section i lies at z = i on a straight
// track and the expected positions stay whole or half numbers. The world is declared before the
// generator reference because the constructor takes the component from the world's mesh object.
class SplineMeshGeneratorTest : public ::testing::Test {
 protected:
  SplineMeshGeneratorTest() : generator_(world_.meshObject().AddComponent<SplineMeshGenerator>()) {
    generator_.spline = &world_.spline();
    generator_.meshFilter = &world_.filter();
    generator_.stepLength = 1.0f;
    generator_.width = 1.0f;
    generator_.height = 0.5f;
  }

  // Vertex k (0..5) of cross-section i; the start plate's four vertices come first.
  glm::vec3 Section(int i, int k) const {
    // Corners 0 and 1 are the bottom and top of the left wall, 2 and 3 the road's edges, 4 and 5
    // the top and bottom of the right wall. Corner 2 of section 5 is vertex 4 + 30 + 2 = 36.
    return generator_.mesh()->vertices()[static_cast<std::size_t>(4 + 6 * i + k)];
  }

  TrackWorld world_;
  SplineMeshGenerator& generator_;
};

TEST_F(SplineMeshGeneratorTest, CrossSectionsEveryStepAndAPlateAtTheEnd) {
  struct Case {
    float length;
    int sections;
  };
  // Sections stand at whole steps short of the track's end: a length of 10 gives z = 0 to 9, a
  // length of 10.5 gives 0 to 10. The first case therefore has 8 + 60 = 68 vertices, with 9 road
  // quads (54 indices) and 18 wall quads (108 indices).
  for (const Case c : {Case{10.0f, 10}, Case{10.5f, 11}}) {
    SCOPED_TRACE(c.length);
    world_.SetTrack(Straight({0, 0, 0}, {0, 0, c.length}));
    generator_.GenerateSplineMesh();
    const auto& mesh = *generator_.mesh();
    ASSERT_EQ(static_cast<std::size_t>(8 + 6 * c.sections), mesh.vertexCount());
    ASSERT_EQ(3, mesh.subMeshCount());
    EXPECT_EQ(static_cast<std::size_t>((c.sections - 1) * 6), mesh.GetTriangles(0).size());
    EXPECT_EQ(static_cast<std::size_t>((c.sections - 1) * 12), mesh.GetTriangles(1).size());
    EXPECT_EQ(12u, mesh.GetTriangles(2).size());
    for (int i = 0; i < c.sections; ++i)
      EXPECT_FLOAT_EQ(static_cast<float>(i), Section(i, 2).z);
    // The last four vertices are the end plate. It sits at the exact track length, not at the last
    // section.
    for (std::size_t k = mesh.vertexCount() - 4; k < mesh.vertexCount(); ++k)
      EXPECT_FLOAT_EQ(c.length, mesh.vertices()[k].z);
    EXPECT_EQ(world_.filter().mesh(), generator_.mesh());
    EXPECT_EQ(static_cast<std::size_t>(c.sections), generator_.vertexIndicesBySegment().size());
  }
}

TEST_F(SplineMeshGeneratorTest, EdgesAndWallsOfALevelTrack) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  generator_.GenerateSplineMesh();
  // The radial of a track heading +z is (-1, 0, 0): the "left" edge lies at +x.
  EXPECT_EQ(glm::vec3(1, -0.5f, 5), Section(5, 0));
  // Wall top and road edge share a position but not a normal, so they are separate vertices; the
  // normals below rely on this.
  EXPECT_EQ(glm::vec3(1, 0, 5), Section(5, 1));
  EXPECT_EQ(glm::vec3(1, 0, 5), Section(5, 2));
  EXPECT_EQ(glm::vec3(-1, 0, 5), Section(5, 3));
  EXPECT_EQ(glm::vec3(-1, 0, 5), Section(5, 4));
  EXPECT_EQ(glm::vec3(-1, -0.5f, 5), Section(5, 5));
  const auto& n = generator_.mesh()->normals();
  const std::size_t s = 4 + 6 * 5;
  EXPECT_EQ(glm::vec3(1, 0, 0), n[s]);
  EXPECT_EQ(glm::vec3(1, 0, 0), n[s + 1]);
  EXPECT_EQ(glm::vec3(0, 1, 0), n[s + 2]);
  EXPECT_EQ(glm::vec3(0, 1, 0), n[s + 3]);
  EXPECT_EQ(glm::vec3(-1, 0, 0), n[s + 4]);
  EXPECT_EQ(glm::vec3(-1, 0, 0), n[s + 5]);
  // Road quad between sections 4 and 5, inverted winding.
  const auto& road = generator_.mesh()->GetTriangles(0);
  // Here p = 28 and c = 34, so the first triangle is 30, 31, 36. Its edges (-2, 0, 0) and (0, 0,
  // 1) have a cross product pointing up. Six indices a quad put the fifth quad at index 24.
  const int p = 4 + 6 * 4, c = p + 6;
  EXPECT_EQ((std::vector<int>{p + 2, p + 3, c + 2, c + 2, p + 3, c + 3}),
            std::vector<int>(road.begin() + 24, road.begin() + 30));
}

TEST_F(SplineMeshGeneratorTest, ZeroHeightBaseHangsTheWallsFromLocalZero) {
  world_.SetTrack(Straight({0, 2, 0}, {0, 2, 10}));
  // With this flag the wall bottoms ignore the track's height: they lie at 0 - 0.5 = -0.5, where a
  // track at y = 2 would otherwise put them at 1.5.
  generator_.hasZeroHeightBase = true;
  generator_.GenerateSplineMesh();
  EXPECT_EQ(glm::vec3(1, -0.5f, 5), Section(5, 0));
  EXPECT_EQ(glm::vec3(1, 2, 5), Section(5, 1));
  EXPECT_EQ(glm::vec3(-1, -0.5f, 5), Section(5, 5));
  const auto& v = generator_.mesh()->vertices();
  EXPECT_EQ(-0.5f, v[0].y);  // the plates hang down to the same base
  EXPECT_EQ(2.0f, v[1].y);
}

TEST_F(SplineMeshGeneratorTest, TextureRunsUpAndDownOverSuperSteps) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  struct Case {
    int superSteps;
    std::vector<float> v;
  };
  // The v coordinate climbs to 1 over the given number of steps and then descends again, so the
  // texture is mirrored instead of jumping back to 0. With 3 super steps, section 4 is one step
  // past the peak and gets 2/3.
  const Case cases[] = {{1, {0, 1, 0, 1, 0}},
                        {3, {0, 1.0f / 3, 2.0f / 3, 1, 2.0f / 3, 1.0f / 3, 0, 1.0f / 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.superSteps);
    generator_.uvStepSuperSteps = c.superSteps;
    generator_.GenerateSplineMesh();
    const auto& uv = generator_.mesh()->uv();
    for (std::size_t i = 0; i < c.v.size(); ++i) {
      for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(c.v[i], uv[4 + 6 * i + k].y) << i;
      // Across a wall, u runs from 0 at the bottom to 1 at the top.
      EXPECT_EQ(0.0f, uv[4 + 6 * i].x);
      EXPECT_EQ(1.0f, uv[4 + 6 * i + 1].x);
    }
  }
  generator_.uvStepSuperSteps = 0;
  EXPECT_THROW(generator_.GenerateSplineMesh(), std::invalid_argument);
  // Restores a valid value, so that the next exception can come from the step length alone.
  generator_.uvStepSuperSteps = 1;
  generator_.stepLength = 0.0f;
  EXPECT_THROW(generator_.GenerateSplineMesh(), std::invalid_argument);
}

TEST_F(SplineMeshGeneratorTest, SettingsNoRoadCanComeFromAreRefusedByName) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* setting;
    float stepLength, width, height;
  };
  // Each row spoils one setting and leaves the other two valid. The step length must be finite and
  // positive; width and height are tried with non-finite values.
  const Case cases[] = {{"stepLength", inf, 1, 0.5f}, {"stepLength", nan, 1, 0.5f},
                        {"stepLength", -1, 1, 0.5f},  {"width", 1, nan, 0.5f},
                        {"width", 1, -inf, 0.5f},     {"height", 1, 1, inf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // All three values are written again for each case, so a bad one from the row before cannot
    // cause the error.
    generator_.stepLength = c.stepLength;
    generator_.width = c.width;
    generator_.height = c.height;
    try {
      generator_.GenerateSplineMesh();
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      // The message has to begin with the setting's name; finding it further in would not pass.
      EXPECT_EQ(0u, std::string(e.what()).find(c.setting)) << e.what();
    }
  }
}

TEST_F(SplineMeshGeneratorTest, EndPlatesHangStraightDownFacingOutward) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  generator_.GenerateSplineMesh();
  const auto& mesh = *generator_.mesh();
  const auto& v = mesh.vertices();
  const auto& n = mesh.normals();
  // Start plate: side = cross(+z, up) × width = (-1, 0, 0).
  EXPECT_EQ(glm::vec3(1, -0.5f, 0), v[0]);
  EXPECT_EQ(glm::vec3(1, 0, 0), v[1]);
  EXPECT_EQ(glm::vec3(-1, -0.5f, 0), v[2]);
  EXPECT_EQ(glm::vec3(-1, 0, 0), v[3]);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(glm::vec3(0, 0, -1), n[static_cast<std::size_t>(k)]);
  // With 10 sections this is 68 - 4 = 64.
  const std::size_t e = mesh.vertexCount() - 4;
  for (std::size_t k = e; k < e + 4; ++k)
    EXPECT_EQ(glm::vec3(0, 0, 1), n[k]);
  EXPECT_EQ(glm::vec3(-1, -0.5f, 10), v[e]);  // the end plate looks back: its side flips
  // On a plate, u runs along its side direction, and v is 1 at the bottom and 0 at track height.
  EXPECT_EQ((std::vector<glm::vec2>{{0, 1}, {0, 0}, {1, 1}, {1, 0}}),
            std::vector<glm::vec2>(mesh.uv().begin(), mesh.uv().begin() + 4));
  const auto& plates = mesh.GetTriangles(2);
  // The edges 0 to 2 and 0 to 1 are (-2, 0, 0) and (0, 0.5, 0); their cross product points to -z,
  // the same way as the plate's normals.
  EXPECT_EQ((std::vector<int>{0, 2, 1, 1, 2, 3}),
            std::vector<int>(plates.begin(), plates.begin() + 6));
}

TEST_F(SplineMeshGeneratorTest, NeverRenderedSplineGivesOnlyTwoPlatesAtTheStart) {
  // The second argument leaves the spline unrendered. Its length then still counts as zero when
  // the sections are laid out, so there are none, and both plates land at z = 0.
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}), false);
  generator_.GenerateSplineMesh();
  const auto& mesh = *generator_.mesh();
  ASSERT_EQ(8u, mesh.vertexCount());
  for (const auto& v : mesh.vertices())
    EXPECT_EQ(0.0f, v.z);
  EXPECT_TRUE(mesh.GetTriangles(0).empty());
  EXPECT_EQ(12u, mesh.GetTriangles(2).size());
  EXPECT_FLOAT_EQ(10.0f, world_.spline().Length());  // the plate's queries rendered it
}

TEST_F(SplineMeshGeneratorTest, CrossOverMovesTheRightWallFromItsGeneratedPlace) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  // Before the first generation there is no wall to move, and the call is refused.
  EXPECT_THROW(generator_.SetCrossOverDistance(3.5f, {0, 1, 0}), std::logic_error);
  generator_.GenerateSplineMesh();
  // This is a copy, not a reference, so it keeps the generated positions while the calls below
  // change the mesh.
  const auto original = generator_.mesh()->vertices();
  const glm::vec3 offset(0.5f, 1, 0);
  generator_.SetCrossOverDistance(3.5f, offset);
  generator_.SetCrossOverDistance(3.5f, offset);  // offsets do not add up
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Sections 0 to 3 lie within 3.5 at step 1. Only the right wall's two vertices move there.
    const glm::vec3 moved = i < 4 ? offset : glm::vec3(0.0f);
    EXPECT_EQ(original[4 + 6 * i + 4] + moved, Section(i, 4));
    EXPECT_EQ(original[4 + 6 * i + 5] + moved, Section(i, 5));
    EXPECT_EQ(original[4 + 6 * i + 3], Section(i, 3));  // the road's edge stays
  }
  const glm::vec3 second(0, -1, 0);
  // A shorter limit replaces the offset of sections 0 and 1, counted from their generated
  // positions. Section 2 is out of reach and keeps the offset from the earlier call.
  generator_.SetCrossOverDistance(1.5f, second);
  EXPECT_EQ(original[4 + 4] + second, Section(0, 4));
  EXPECT_EQ(original[4 + 6 + 4] + second, Section(1, 4));
  EXPECT_EQ(original[4 + 12 + 4] + offset, Section(2, 4));  // beyond the new limit
  EXPECT_EQ(world_.filter().mesh()->vertices(), generator_.mesh()->vertices());
  // A limit beyond the track stops at its last cross-section.
  generator_.SetCrossOverDistance(100.0f, second);
  EXPECT_EQ(original[4 + 54 + 4] + second, Section(9, 4));
}

TEST_F(SplineMeshGeneratorTest, ColliderFollowsTheAddColliderSetting) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  auto material = std::make_shared<platform::PhysicMaterial>();
  generator_.colliderMaterial = material;
  generator_.addCollider = true;
  generator_.GenerateSplineMesh();
  auto* collider = world_.meshObject().GetComponent<platform::MeshCollider>();
  ASSERT_NE(nullptr, collider);
  EXPECT_TRUE(generator_.colliderExists());
  EXPECT_EQ(material, collider->material());
  ASSERT_NE(nullptr, collider->mesh());
  // The collider takes the triangles of all three submeshes: 54 + 108 + 12 = 174 indices.
  EXPECT_EQ(generator_.mesh()->indexCount(), collider->mesh()->indices.size());
  EXPECT_EQ(generator_.mesh()->vertices(), collider->mesh()->positions);

  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 5}));
  generator_.GenerateSplineMesh();
  // Generating again refreshes the mesh of the same component rather than adding a second one.
  EXPECT_EQ(collider, world_.meshObject().GetComponent<platform::MeshCollider>());
  EXPECT_EQ(generator_.mesh()->vertices(), collider->mesh()->positions);

  generator_.addCollider = false;
  generator_.GenerateSplineMesh();
  EXPECT_FALSE(generator_.colliderExists());
  // The lookup must fail at once, and still fail after a frame has run.
  EXPECT_EQ(nullptr, world_.meshObject().GetComponent<platform::MeshCollider>());
  world_.engine().RunFrame();
  EXPECT_EQ(nullptr, world_.meshObject().GetComponent<platform::MeshCollider>());
}

TEST_F(SplineMeshGeneratorTest, ExistingColliderIsReusedAfterAReload) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 10}));
  auto& existing = world_.meshObject().AddComponent<platform::MeshCollider>();
  generator_.addCollider = true;
  generator_.GenerateSplineMesh();
  // A collider already on the object is adopted, so the object still has exactly one.
  EXPECT_EQ(&existing, generator_.meshCollider());
  std::vector<platform::MeshCollider*> all;
  world_.meshObject().GetComponents(all);
  EXPECT_EQ(1u, all.size());
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
