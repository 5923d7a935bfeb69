// The renderer draws only the side a triangle's winding faces (cross(b − a, c − a) points out of
// the front), so every generated track mesh must wind each triangle towards its normals.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/mesh_generation/SplineMeshGenerator.h"
#include "game/mesh_generation/SplineRailMeshGenerator.h"
#include "game/mesh_generation/SplineTubeMeshGenerator.h"
#include "tests/game/mesh_generation/TrackFixture.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::Straight;
using testing::TrackWorld;

// Triangles whose winding faces away from their vertices' normals, of those with an area.
struct Winding {
  int triangles = 0;
  int inwards = 0;
};

// Compares the face direction of each triangle, the cross product of two edges, with the sum of
// its three vertex normals. Normals are looked up by vertex index, so the mesh needs one per
// vertex; the test asserts this before calling.
Winding WindingOf(const platform::Mesh& mesh) {
  Winding w;
  const auto& v = mesh.vertices();
  const auto& n = mesh.normals();
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    // Indices come in threes; this bound skips an incomplete last group and is false at once for
    // an empty list.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      const auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
                 c = static_cast<std::size_t>(t[i + 2]);
      const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
      // The length is twice the triangle's area. Near zero the direction is mostly rounding noise,
      // so collapsed triangles stay out of both counts.
      if (glm::length(face) < 1e-8f) continue;
      ++w.triangles;
      // Just the sign matters, so neither vector is normalised. A dot product of zero, as from
      // normals that cancel out, counts as inwards.
      if (glm::dot(face, n[a] + n[b] + n[c]) <= 0.0f) ++w.inwards;
    }
  }
  return w;
}

struct TrackCase {
  const char* name;
  std::vector<glm::vec3> points;
};

// Opposite headings, bends to both sides and slopes are covered so that a winding which is right
// just for a track along +z gets caught.
const TrackCase kTracks[] = {
    {"straight ahead", Straight({0, 0, 0}, {0, 0, 12})},
    {"heading back along -z", Straight({3, 0, 12}, {3, 0, 0})},
    {"climbing and bending both ways",
     {{0, 0, 0}, {0, 0, 6}, {2, 1, 10}, {6, 2, 12}, {10, 3, 14}, {12, 3, 20}, {8, 1, 26}}},
    {"dropping into a turn", {{0, 4, 0}, {0, 3, 5}, {-4, 0, 8}, {-9, 0, 8}}},
};

struct GeneratorCase {
  const char* name;
  // Adds one generator to the world, runs it and returns the mesh it left in the filter. The track
  // has to be set before the call, since the mesh is made from the spline.
  std::function<std::shared_ptr<const platform::Mesh>(TrackWorld&)> generate;
};

const GeneratorCase kGenerators[] = {
    {"road",
     [](TrackWorld& world) {
       auto& road = world.meshObject().AddComponent<SplineMeshGenerator>();
       road.spline = &world.spline();
       road.meshFilter = &world.filter();
       road.stepLength = 0.5f;
       road.width = 2.6f;
       road.height = 0.5f;
       road.GenerateSplineMesh();
       return world.filter().mesh();
     }},
    {"tube",
     [](TrackWorld& world) {
       auto& tube = world.meshObject().AddComponent<SplineTubeMeshGenerator>();
       tube.spline = &world.spline();
       tube.meshFilter = &world.filter();
       tube.CreateMesh();
       return world.filter().mesh();
     }},
    {"rail",
     [](TrackWorld& world) {
       auto& rail = world.meshObject().AddComponent<SplineRailMeshGenerator>();
       rail.spline = &world.spline();
       rail.meshFilter = &world.filter();
       rail.colliderSettings.stepLength = 0.5f;
       rail.CreateMesh();
       return world.filter().mesh();
     }},
};

TEST(MeshWindingTest, EveryGeneratedTrackMeshIsWoundTowardsItsNormals) {
  for (const GeneratorCase& generator : kGenerators)
    for (const TrackCase& track : kTracks) {
      SCOPED_TRACE(std::string(generator.name) + " " + track.name);
      // A new world for each pair keeps components and meshes of earlier runs out.
      TrackWorld world;
      world.SetTrack(track.points);
      const auto mesh = generator.generate(world);
      ASSERT_NE(nullptr, mesh);
      ASSERT_EQ(mesh->vertexCount(), mesh->normals().size());
      const Winding w = WindingOf(*mesh);
      // Without this lower bound an empty or fully collapsed mesh would pass with zero inwards
      // triangles.
      EXPECT_GT(w.triangles, 50);
      EXPECT_EQ(0, w.inwards) << "of " << w.triangles << " triangles";
    }
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
