/*
 * Covers the rail generator, which puts two tubes into one render mesh and wraps a box collider
 * around them. The tests follow one generation from its settings to the mesh filter, the optional
 * mesh collider and the optional asset store, whose file names come from the object's trimmed
 * name. They also fix what is left behind when no rail can be built: meshes are cleared on a track
 * that is too short, and bad settings raise an error before a collider mesh exists.
 */
#include "game/mesh_generation/SplineRailMeshGenerator.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/Glb.h"
#include "tests/game/mesh_generation/TrackFixture.h"

namespace tarvo::Vantor::Gameplay {
namespace {

namespace fs = std::filesystem;
using testing::ExpectVec;
using testing::Straight;
using testing::TrackWorld;

TEST(SplineRailMeshGeneratorNameTest, TrimsATrailingCopyNumber) {
  struct Case {
    const char* name;
    const char* trimmed;
  };
  // A bracketed number at the end goes, together with the space before it, if at least two
  // characters remain: "ab (1)" is trimmed, "a (1)" is not. One suffix is removed at most, and
  // brackets holding a letter stay.
  const Case cases[] = {{"Rail Left (2)", "Rail Left"},
                        {"ab (1)", "ab"},
                        {"a (1)", "a (1)"},
                        {"Rail", "Rail"},
                        {"Rail)", "Rail)"},
                        {"(12)", "(12)"},
                        {"Rail (a) (10)", "Rail (a)"}};
  for (const Case& c : cases) {
    TrackWorld world(c.name);
    auto& rail = world.meshObject().AddComponent<SplineRailMeshGenerator>();
    EXPECT_EQ(c.trimmed, rail.GetTrimmedTransformName()) << c.name;
  }
}

// The object's copy number makes the tests see the trimmed name "Rail". The track is left
// unrendered on purpose: CreateMesh has to bring the spline up to date itself to reach the full
// length of 3.
class SplineRailMeshGeneratorTest : public ::testing::Test {
 protected:
  SplineRailMeshGeneratorTest()
      : world_("Rail (3)"), rail_(world_.meshObject().AddComponent<SplineRailMeshGenerator>()) {
    rail_.spline = &world_.spline();
    rail_.meshFilter = &world_.filter();
    rail_.colliderSettings.stepLength = 0.5f;
    world_.SetTrack(Straight({0, 0, 0}, {0, 0, 3}), false);
  }

  TrackWorld world_;
  SplineRailMeshGenerator& rail_;
};

TEST_F(SplineRailMeshGeneratorTest, TwoTubesInOneSubmeshAndABoxColliderAroundThem) {
  rail_.CreateMesh();
  const auto mesh = world_.filter().mesh();
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ("Rail", mesh->name);
  EXPECT_EQ(1, mesh->subMeshCount());
  // Each tube has 7 rings of 6 + 1 seam vertices and two caps of 6, so 49 + 12 = 61. The second
  // tube therefore starts at vertex 61.
  EXPECT_EQ(122u, mesh->vertexCount());
  EXPECT_EQ(2u * (216 + 12 + 12), mesh->GetTriangles(0).size());
  ExpectVec({-2, -0.4f, 0}, mesh->vertices()[0]);
  ExpectVec({2, -0.4f, 0}, mesh->vertices()[61]);
  // Six vertices a ring: the widest lie 30 degrees off the side direction.
  const float reach = 2.0f + 0.4f * std::cos(glm::radians(30.0f));
  ExpectVec({-reach, -0.4f, 0}, mesh->bounds().min());
  ExpectVec({reach, 0.4f, 3}, mesh->bounds().max());

  const auto& collider = rail_.colliderMesh();
  ASSERT_NE(nullptr, collider);
  EXPECT_EQ("Rail_Collider", collider->name);
  EXPECT_EQ(64u, collider->vertexCount());
  // The box uses the full tube radius, 2 + 0.4 = 2.4, and so extends slightly past the faceted
  // tubes.
  ExpectVec({-2.4f, -0.6f, 0}, collider->bounds().min());
  ExpectVec({2.4f, 0.4f, 3}, collider->bounds().max());
}

TEST_F(SplineRailMeshGeneratorTest, MeshColliderGetsTheColliderMeshAndMaterial) {
  auto& collider = world_.meshObject().AddComponent<platform::MeshCollider>();
  rail_.meshCollider = &collider;
  rail_.colliderMaterial = std::make_shared<platform::PhysicMaterial>();
  rail_.CreateMesh();
  ASSERT_NE(nullptr, collider.mesh());
  EXPECT_EQ(rail_.colliderMesh()->vertices(), collider.mesh()->positions);
  EXPECT_EQ(rail_.colliderMesh()->indexCount(), collider.mesh()->indices.size());
  EXPECT_EQ(rail_.colliderMaterial, collider.material());
}

TEST_F(SplineRailMeshGeneratorTest, StoreWritesMeshesOrKeepsTheStoredOnes) {
  const fs::path root = fs::temp_directory_path() / "vantor-rail-store-test";
  fs::remove_all(root);
  auto store = std::make_shared<MeshAssetStore>(root);
  rail_.SetMeshStore(store);
  rail_.CreateMesh();
  const auto railFile = root / "RailMeshes" / "Rail.glb";
  const auto colliderFile = root / "RailColliders" / "Rail_Collider.glb";
  ASSERT_TRUE(fs::exists(railFile));
  ASSERT_TRUE(fs::exists(colliderFile));
  EXPECT_EQ(*world_.filter().mesh(), platform::ReadGlb(railFile));
  EXPECT_EQ(*rail_.colliderMesh(), platform::ReadGlb(colliderFile));
  // A copy by value, needed because the filter's mesh is replaced later.
  const auto stored = *world_.filter().mesh();

  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 6}), false);
  // With overwriting off, the stored meshes win over the new ones. A track of length 6 would give
  // a collider of 4 + 13 * 8 + 4 = 112 vertices, but the stored 64 come back.
  rail_.overwriteSavedMesh = false;
  rail_.CreateMesh();
  EXPECT_EQ(stored, *world_.filter().mesh());
  EXPECT_EQ(64u, rail_.colliderMesh()->vertexCount());

  rail_.overwriteSavedMesh = true;
  rail_.CreateMesh();
  EXPECT_NE(stored, *world_.filter().mesh());
  EXPECT_EQ(platform::ReadGlb(railFile), *world_.filter().mesh());
  fs::remove_all(root);
}

TEST_F(SplineRailMeshGeneratorTest, ShorterThanOneRingSpacingNoRailAndNoCollider) {
  const fs::path root = fs::temp_directory_path() / "vantor-rail-short-test";
  fs::remove_all(root);
  auto& collider = world_.meshObject().AddComponent<platform::MeshCollider>();
  rail_.meshCollider = &collider;
  // A first generation at length 3 fills the filter and the collider, so that the short track has
  // something to clear.
  rail_.CreateMesh();
  ASSERT_NE(nullptr, collider.mesh());

  // Rings every 0.5: a 0.3 track has no tube, so the earlier rail and its collider go.
  rail_.SetMeshStore(std::make_shared<MeshAssetStore>(root));
  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 0.3f}), false);
  rail_.CreateMesh();
  EXPECT_EQ(nullptr, world_.filter().mesh());
  EXPECT_EQ(nullptr, rail_.colliderMesh());
  EXPECT_EQ(nullptr, collider.mesh());
  EXPECT_FALSE(fs::exists(root));

  world_.SetTrack(Straight({0, 0, 0}, {0, 0, 0.5f}), false);
  rail_.CreateMesh();
  ASSERT_NE(nullptr, world_.filter().mesh());
  // A track of exactly one spacing is enough: two rings and two caps a tube, 2 * (14 + 12) = 52.
  EXPECT_EQ(2u * (2 * 7 + 12), world_.filter().mesh()->vertexCount());
  EXPECT_NE(nullptr, collider.mesh());
  fs::remove_all(root);
}

TEST_F(SplineRailMeshGeneratorTest, SettingsNoRailCanComeFromAreRefusedByName) {
  struct Case {
    const char* setting;
    // A plain function pointer suffices because the lambdas below capture nothing.
    void (*set)(SplineRailMeshGenerator&);
  };
  const Case cases[] = {
      {"railWidth",
       [](SplineRailMeshGenerator& g) { g.railWidth = std::numeric_limits<float>::quiet_NaN(); }},
      {"colliderSettings.stepLength",
       [](SplineRailMeshGenerator& g) { g.colliderSettings.stepLength = 0.0f; }},
      {"colliderSettings.height",
       [](SplineRailMeshGenerator& g) {
         g.colliderSettings.height = std::numeric_limits<float>::infinity();
       }},
      {"uvTileDistance", [](SplineRailMeshGenerator& g) { g.uvTileDistance = 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // A new component for each case starts from default settings, so one bad value cannot carry
    // over to the next.
    auto& rail = world_.meshObject().AddComponent<SplineRailMeshGenerator>();
    rail.spline = &world_.spline();
    rail.meshFilter = &world_.filter();
    c.set(rail);
    try {
      rail.CreateMesh();
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(0u, std::string(e.what()).find(c.setting)) << e.what();
    }
    // The refusal comes before any collider mesh is kept, even when the bad setting belongs to the
    // tubes.
    EXPECT_EQ(nullptr, rail.colliderMesh());
  }
}

TEST_F(SplineRailMeshGeneratorTest, WithoutAStoreMeshesComeBackUnchanged) {
  auto mesh = std::make_shared<platform::Mesh>();
  EXPECT_EQ(mesh, rail_.SaveOrRetrieveMesh(mesh, SplineRailMeshGenerator::kRailMeshesDirectory));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
