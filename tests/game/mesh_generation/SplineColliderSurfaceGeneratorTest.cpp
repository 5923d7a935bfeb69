/*
 * Pins down the box-shaped collider surface swept along a spline: its vertex layout, its
 * submeshes, its closed ends and the place of its last ring. The tests on a straight track build
 * their mesh through one helper and then check exact indices and positions, so a change of vertex
 * order shows up here first. The last test sends such a mesh through the asset store, a scene file
 * and the physics world, where a ball and a ray must meet its top face.
 */
#include "game/mesh_generation/SplineColliderSurfaceGenerator.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/mesh_generation/MeshAssetStore.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshResource.h"

#include "tests/game/mesh_generation/TrackFixture.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::ExpectVec;
using testing::Straight;
using testing::TrackWorld;

// Builds the collider for a straight track along +z. The width 4.8 puts the sides at x = -2.4 and
// 2.4, and 0.4 is the height of the top face above the track. Ring spacing is the one setting
// changed; the others keep their defaults.
std::shared_ptr<platform::Mesh> Box(TrackWorld& world, float length, float step) {
  world.SetTrack(Straight({0, 0, 0}, {0, 0, length}));
  SplineColliderSurfaceGenerator generator;
  SplineColliderSurfaceGenerator::Settings settings;
  settings.stepLength = step;
  return generator.GenerateMeshCollider(settings, 4.8f, 0.4f, nullptr, world.spline(), nullptr);
}

TEST(SplineColliderSurfaceGeneratorTest, BoxAroundALevelTrack) {
  TrackWorld world;
  const auto mesh = Box(world, 3.0f, 0.5f);
  // Seven rings leave 6 spans. Submeshes 0 and 1 hold one quad a span (6 * 6 = 36 indices),
  // submesh 2 holds both sides (6 * 12 = 72) and submesh 3 the two end plates (12).
  ASSERT_EQ(4, mesh->subMeshCount());
  EXPECT_EQ(64u, mesh->vertexCount());
  EXPECT_TRUE(mesh->uv().empty());
  EXPECT_EQ(36u, mesh->GetTriangles(0).size());
  EXPECT_EQ(36u, mesh->GetTriangles(1).size());
  EXPECT_EQ(72u, mesh->GetTriangles(2).size());
  EXPECT_EQ(12u, mesh->GetTriangles(3).size());
  ExpectVec({-2.4f, -0.6f, 0}, mesh->bounds().min());
  ExpectVec({2.4f, 0.4f, 3}, mesh->bounds().max());

  const auto& v = mesh->vertices();
  const auto& n = mesh->normals();
  // Ring 2 (at distance 1) starts after the start plate's four vertices and two rings.
  const std::size_t r = 4 + 2 * 8;
  ExpectVec({-2.4f, 0.4f, 1}, v[r + 0]);
  ExpectVec({2.4f, 0.4f, 1}, v[r + 1]);
  ExpectVec({-2.4f, -0.6f, 1}, v[r + 2]);
  ExpectVec({2.4f, -0.6f, 1}, v[r + 3]);
  // Each corner is stored twice at the same position: the first four copies carry the up and down
  // normals, the last four the sideways ones, which keeps the box's edges sharp.
  for (int k = 4; k < 8; ++k)
    EXPECT_EQ(v[r + k - 4], v[r + k]);
  const glm::vec3 up(0, 1, 0), side(1, 0, 0);
  const glm::vec3 expected[] = {up, up, -up, -up, -side, side, -side, side};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(expected[k], n[r + k]) << k;
}

TEST(SplineColliderSurfaceGeneratorTest, PlatesCloseBothEnds) {
  TrackWorld world;
  const auto mesh = Box(world, 3.0f, 0.5f);
  const auto& plates = mesh->GetTriangles(3);
  // Vertices 60 to 63 are the last four, after 4 + 7 * 8. The end plate repeats the start plate's
  // corner pattern with its winding reversed.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 3, 2, 60, 62, 61, 61, 62, 63}), plates);
  for (const std::size_t k : {0u, 1u, 2u, 3u, 60u, 61u, 62u, 63u})
    EXPECT_EQ(glm::vec3(0, 0, -1), mesh->normals()[k]) << k;
  ExpectVec({-2.4f, 0.4f, 3}, mesh->vertices()[60]);
  const auto& top = mesh->GetTriangles(0);
  // Between ring 0 (from 4) and ring 1 (from 12): (c0, c1, p0) and (c1, p1, p0).
  EXPECT_EQ((std::vector<int>{12, 13, 4, 13, 5, 4}),
            std::vector<int>(top.begin(), top.begin() + 6));
}

TEST(SplineColliderSurfaceGeneratorTest, LastRingClampsToTheEnd) {
  TrackWorld world;
  const auto mesh = Box(world, 3.2f, 0.5f);  // 7 steps: the eighth ring asks for 3.5
  // 3.2 / 0.5 = 6.4 rounds up to 7 steps, hence 8 rings. Ring 6 keeps its regular place at 3.0, so
  // the final span is just 0.2 long.
  EXPECT_EQ(4u + 8 * 8 + 4, mesh->vertexCount());
  EXPECT_FLOAT_EQ(3.2f, mesh->vertices()[4 + 7 * 8].z);
  EXPECT_FLOAT_EQ(3.0f, mesh->vertices()[4 + 6 * 8].z);
}

// What the rail generator leaves for a level: the collider mesh saved by the authoring store,
// named by a scene's mesh collider, loaded back and stood on.
TEST(SplineColliderSurfaceGeneratorTest, StoredColliderLoadsIntoASceneAndCollides) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "vantor-collider-surface-store-test";
  fs::remove_all(root);
  {
    // The authoring world lives in this inner scope and is gone before the engine below starts, so
    // the scene gets its collider from the file alone.
    TrackWorld world;
    auto mesh = Box(world, 10.0f, 0.5f);
    // The mesh name becomes the file name, which the scene refers to as Track_Collider.glb; the
    // two must agree.
    mesh->name = "Track_Collider";
    MeshAssetStore(root / "meshes").SaveOrRetrieve(mesh, "RailColliders/", true);
  }
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Level.json") << R"({"objects": [
    {"name": "Track", "components": [{"type": "platform.MeshCollider",
                                      "fields": {"mesh": "RailColliders/Track_Collider.glb"}}]},
    {"name": "Ball", "transform": {"position": [1, 2, 5]}, "components": [
      {"type": "platform.SphereCollider", "fields": {"radius": 0.5}},
      {"type": "platform.Rigidbody"}]}
  ]})";

  platform::RegisterPhysicsTypes();
  platform::Engine engine;
  auto& resources = engine.AddModule<platform::content::Resources>(engine, root);
  platform::RegisterMeshResourceLoader(resources);
  auto& physics = engine.AddModule<platform::PhysicsWorld>();
  std::string failure;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Level");
  engine.RunFrame();
  ASSERT_EQ("", failure);
  std::vector<platform::Rigidbody*> bodies;
  engine.FindObjectsOfType(bodies);
  ASSERT_EQ(1u, bodies.size());
  // Counts physics steps rather than frames. The ball starts at height 2 and has to settle with
  // its centre at 0.4 + 0.5 = 0.9.
  while (physics.stepCount() < 60)
    engine.RunFrame();
  // The box's top face is 0.4 above the track; the ball rests on it.
  EXPECT_NEAR(0.9f, bodies[0]->transform().position().y, 0.05f);
  platform::RaycastHit hit;
  // At x = -2, z = 8 the ray is inside the box's half width of 2.4 and its length of 10, and well
  // clear of the ball at x = 1, z = 5.
  ASSERT_TRUE(physics.Raycast({-2, 3, 8}, {0, -1, 0}, hit));
  EXPECT_EQ("Track", hit.gameObject()->name());
  EXPECT_NEAR(0.4f, hit.point.y, 1e-3f);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
