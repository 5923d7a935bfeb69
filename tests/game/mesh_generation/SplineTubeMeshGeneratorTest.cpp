/*
 * Checks the tube swept along a spline: rings of vertices at a fixed spacing, a flat cap at each
 * end, and one submesh for each of the three. Most expectations are exact indices, so they depend
 * on the order of rings, then start cap, then end cap. The generator also carries state from one
 * call to the next, the side direction of the last ring, which decides how steep tracks are built.
 * The remaining tests cover tracks that give no mesh and settings that are refused.
 */
#include "game/mesh_generation/SplineTubeMeshGenerator.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/game/mesh_generation/TrackFixture.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;
using testing::Straight;
using testing::TrackWorld;

// Leaves the tube at its defaults: 6 vertices around a ring, radii of 0.4 and rings every 0.5. The
// expected numbers in the tests follow from these.
class SplineTubeMeshGeneratorTest : public ::testing::Test {
 protected:
  SplineTubeMeshGeneratorTest()
      : tube_(world_.meshObject().AddComponent<SplineTubeMeshGenerator>()) {
    tube_.spline = &world_.spline();
    tube_.meshFilter = &world_.filter();
  }

  TrackWorld world_;
  SplineTubeMeshGenerator& tube_;
};

TEST_F(SplineTubeMeshGeneratorTest, RingsEveryHalfUnitOnALengthThreeTrack) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 3}));
  tube_.CreateMesh();
  const auto mesh = world_.filter().mesh();
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(0.5f, tube_.stepLength());
  // 7 rings of 6 + 1 vertices and two caps of 6: 49 + 12 = 61. The body has 6 spans of 6 quads, so
  // 6 * 6 * 6 = 216 indices.
  ASSERT_EQ(61u, mesh->vertexCount());
  EXPECT_EQ(61u, mesh->normals().size());
  EXPECT_EQ(61u, mesh->uv().size());
  ASSERT_EQ(3, mesh->subMeshCount());
  EXPECT_EQ(216u, mesh->GetTriangles(0).size());
  EXPECT_EQ(12u, mesh->GetTriangles(1).size());
  EXPECT_EQ(12u, mesh->GetTriangles(2).size());
  const auto& v = mesh->vertices();
  const auto& uv = mesh->uv();
  for (int i = 0; i <= 6; ++i) {
    SCOPED_TRACE(i);
    const std::size_t first = static_cast<std::size_t>(i) * 7;
    // The first vertex of a ring is the bottom of the ellipse; the seam vertex repeats it.
    ExpectVec({0, -0.4f, 0.5f * i}, v[first]);
    // The seam vertex matches the first in position and normal but has u = 1 instead of 0, so the
    // texture closes around the tube without running backwards over the last quad.
    EXPECT_EQ(v[first], v[first + 6]);
    EXPECT_EQ(mesh->normals()[first], mesh->normals()[first + 6]);
    EXPECT_EQ(glm::vec2(0, 0.5f * i), uv[first]);
    EXPECT_EQ(glm::vec2(1, 0.5f * i), uv[first + 6]);
    ExpectVec({0, -1, 0}, mesh->normals()[first]);
  }
  // j = 1 at -30 degrees: towards +x (the side) and down.
  ExpectVec({0.4f * std::cos(glm::radians(-30.0f)), 0.4f * std::sin(glm::radians(-30.0f)), 0},
            v[1]);
  const auto& body = mesh->GetTriangles(0);
  // Adding 7 leads to the same vertex in the next ring. This winding makes the quad face outward.
  EXPECT_EQ((std::vector<int>{0, 1, 7, 1, 8, 7}), std::vector<int>(body.begin(), body.begin() + 6));
}

TEST_F(SplineTubeMeshGeneratorTest, CapsAreFlatFansFacingAlongTheTrack) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 3}));
  const auto mesh = tube_.GenerateMesh(0.0f);
  ASSERT_NE(nullptr, mesh);
  // The caps follow the 49 ring vertices and have 6 each, without a seam vertex. Each is a fan of
  // 4 triangles around its own first vertex, and the end cap's winding is the reverse of the start
  // cap's.
  const int s = 49, e = 55;
  EXPECT_EQ((std::vector<int>{s + 1, s, s + 2, s + 2, s, s + 3, s + 3, s, s + 4, s + 4, s, s + 5}),
            mesh->GetTriangles(1));
  EXPECT_EQ((std::vector<int>{e + 2, e, e + 1, e + 3, e, e + 2, e + 4, e, e + 3, e + 5, e, e + 4}),
            mesh->GetTriangles(2));
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(glm::vec3(0, 0, -1), mesh->normals()[static_cast<std::size_t>(s + j)]);
    EXPECT_EQ(glm::vec3(0, 0, 1), mesh->normals()[static_cast<std::size_t>(e + j)]);
    EXPECT_FLOAT_EQ(3.0f, mesh->vertices()[static_cast<std::size_t>(e + j)].z);
  }
  ExpectVec({0, -0.4f, 0}, mesh->vertices()[static_cast<std::size_t>(s)]);
}

TEST_F(SplineTubeMeshGeneratorTest, SideFlipsOnATrackRunningAgainstForward) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, -3}));
  // The argument shifts the centre line along the side direction, here by 1.
  const auto mesh = tube_.GenerateMesh(1.0f);
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(glm::vec3(1, 0, 0), tube_.prevBinormal());
  // The centre line moved to +x; the ring starts at the top.
  ExpectVec({1, 0.4f, -1}, mesh->vertices()[14]);
  // The caps keep the unflipped side: the start cap's centre lies on the other side.
  ExpectVec({-1, -0.4f, 0}, mesh->vertices()[49]);
}

TEST_F(SplineTubeMeshGeneratorTest, NearVerticalRingsReuseThePreviousSide) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 3, 0}));
  auto mesh = tube_.GenerateMesh(0.0f);
  ASSERT_NE(nullptr, mesh);
  // First generation: no previous side yet, every ring collapses onto the centre line.
  EXPECT_EQ(glm::vec3(0.0f), tube_.prevBinormal());
  // Vertex 15 is the second of ring 2. It would lie off the centre line if the ring had any
  // extent.
  ExpectVec({0, 1, 0}, mesh->vertices()[15]);

  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 3}));
  // The level track is generated just to leave a side direction behind; the mesh itself is not
  // used. The same vertical track then gives a proper tube.
  tube_.GenerateMesh(0.0f);
  EXPECT_EQ(glm::vec3(1, 0, 0), tube_.prevBinormal());
  world_.SetTrack(Straight({0, 0, 0}, {0, 3, 0}));
  mesh = tube_.GenerateMesh(0.0f);
  EXPECT_EQ(glm::vec3(1, 0, 0), tube_.prevBinormal());
  // Side +x, ring up = cross(+y, +x) = -z: the ring's first vertex lies towards +z.
  ExpectVec({0, 1, 0.4f}, mesh->vertices()[14]);
}

TEST_F(SplineTubeMeshGeneratorTest, HighestAndLowestBoundTheTubeHeight) {
  world_.SetTrack(Straight({0, -1, 0}, {0, 2, 6}));
  tube_.radiusY = 0.25f;
  tube_.GenerateMesh(0.0f);
  // The bounds are the centre line's extremes plus or minus the full vertical radius: 2 + 0.25 and
  // -1 - 0.25. The rings tilt with the slope and reach a little less.
  EXPECT_FLOAT_EQ(2.25f, tube_.highestPointLocal);
  EXPECT_FLOAT_EQ(-1.25f, tube_.lowestPointLocal);
}

TEST_F(SplineTubeMeshGeneratorTest, NoLengthNoMesh) {
  world_.SetTrack(Straight({1, 1, 1}, {1, 1, 1}));
  EXPECT_EQ(nullptr, tube_.GenerateMesh(0.0f));
  // An empty mesh is put in first, so the null check proves that CreateMesh clears the filter.
  world_.filter().SetMesh(std::make_shared<platform::Mesh>());
  tube_.CreateMesh();
  EXPECT_EQ(nullptr, world_.filter().mesh());
  tube_.radialResolution = 2;
  // The track still has no length, so the exception shows that settings are checked before the
  // length can end the call with null.
  EXPECT_THROW(tube_.GenerateMesh(0.0f), std::invalid_argument);
}

TEST_F(SplineTubeMeshGeneratorTest, ShorterThanOneRingSpacingNoMesh) {
  struct Case {
    float length;
    int rings;  // 0: no mesh
  };
  // lengthResolution 2: rings every 0.5.
  for (const Case c : {Case{0.3f, 0}, Case{0.49f, 0}, Case{0.5f, 2}, Case{0.7f, 3}}) {
    SCOPED_TRACE(c.length);
    world_.SetTrack(Straight({0, 0, 0}, {0, 0, c.length}));
    world_.filter().SetMesh(std::make_shared<platform::Mesh>());
    tube_.CreateMesh();
    const auto mesh = world_.filter().mesh();
    if (c.rings == 0) {
      EXPECT_EQ(nullptr, mesh);
      continue;
    }
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(static_cast<std::size_t>(c.rings * 7 + 12), mesh->vertexCount());
    EXPECT_EQ(static_cast<std::size_t>((c.rings - 1) * 36), mesh->GetTriangles(0).size());
  }
}

TEST_F(SplineTubeMeshGeneratorTest, SettingsNoTubeCanComeFromAreRefusedByName) {
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 3}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* setting;
    // Needs std::function because some of the lambdas capture the nan or inf value.
    std::function<void(SplineTubeMeshGenerator&)> set;
  };
  const Case cases[] = {
      {"uvTileDistance", [](auto& g) { g.uvTileDistance = 0.0f; }},
      {"uvTileDistance", [](auto& g) { g.uvTileDistance = -1.0f; }},
      {"uvTileDistance", [nan](auto& g) { g.uvTileDistance = nan; }},
      {"lengthResolution", [inf](auto& g) { g.lengthResolution = inf; }},
      {"lengthResolution", [](auto& g) { g.lengthResolution = 0.0f; }},
      {"radiusX", [nan](auto& g) { g.radiusX = nan; }},
      {"radiusY", [inf](auto& g) { g.radiusY = -inf; }},
      {"binormalUpAngleAllowance", [nan](auto& g) { g.binormalUpAngleAllowance = nan; }},
      {"radialResolution", [](auto& g) { g.radialResolution = 2; }},
      // More vertices than an int index reaches.
      {"radialResolution", [](auto& g) { g.radialResolution = std::numeric_limits<int>::max(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Each case spoils a new tube with default settings. The fixture's own tube stays untouched
    // for the check after the loop.
    SplineTubeMeshGenerator& tube = world_.meshObject().AddComponent<SplineTubeMeshGenerator>();
    tube.spline = &world_.spline();
    tube.meshFilter = &world_.filter();
    c.set(tube);
    try {
      tube.CreateMesh();
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(0u, std::string(e.what()).find(c.setting)) << e.what();
    }
  }
  // The defaults build a tube whose texture coordinates are all finite.
  tube_.CreateMesh();
  ASSERT_NE(nullptr, world_.filter().mesh());
  for (const glm::vec2& uv : world_.filter().mesh()->uv())
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
