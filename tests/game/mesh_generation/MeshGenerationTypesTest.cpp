/*
 * Takes a rail from scene data to finished meshes: a spline object and a rail object are written
 * as JSON, loaded by the engine into live components, and the loaded rail builds its render mesh
 * and collider mesh. The types are registered and the resources module is added before the load,
 * since the scene names its components by type and is read from the temporary folder.
 */
#include "game/mesh_generation/MeshGenerationTypes.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/mesh_generation/SplineRailMeshGenerator.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

namespace tarvo::Vantor::Gameplay {
namespace {

namespace fs = std::filesystem;

TEST(MeshGenerationTypesTest, RailGeneratorLoadsFromASceneAndGenerates) {
  RegisterMeshGenerationTypes();
  const fs::path root = fs::temp_directory_path() / "vantor-mesh-generation-types";
  fs::remove_all(root);
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Rails.json") << R"json({"objects": [
    {"name": "Spline", "components": [{"type": "tarvo.Vantor.Gameplay.BezierSpline", "id": 1,
      "fields": {"points": [[0, 0, 0], [0, 0, 1], [0, 0, 2], [0, 0, 3]],
                 "modes": ["Free", "Free"], "loop": false}}]},
    {"name": "Rail (1)", "components": [
      {"type": "platform.MeshFilter", "id": 2},
      {"type": "platform.MeshCollider", "id": 3},
      {"type": "tarvo.Vantor.Gameplay.SplineRailMeshGenerator", "fields": {
        "spline": 1, "meshFilter": 2, "meshCollider": 3, "railWidth": 3, "radialResolution": 8,
        "colliderSettings": {"height": 0.5, "stepLength": 0.5}}}]}
  ]})json";
  platform::Engine engine;
  engine.AddModule<platform::content::Resources>(engine, root);
  std::string failure;
  // Keeps the reason for a failed load, so the assertion after the frame can print it.
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Rails");
  engine.RunFrame();
  ASSERT_EQ("", failure);
  auto* rail = engine.FindObjectOfType<SplineRailMeshGenerator>();
  ASSERT_NE(nullptr, rail);
  EXPECT_EQ(3.0f, rail->RailWidth());
  EXPECT_EQ(0.5f, rail->colliderSettings.Height());
  rail->CreateMesh();
  ASSERT_NE(nullptr, rail->meshFilter->mesh());
  // The object is called "Rail (1)"; the mesh name drops the copy number.
  EXPECT_EQ("Rail", rail->meshFilter->mesh()->name);
  // Two tubes, each with 7 rings (0 to 3 every 0.5) of 8 + 1 seam vertices and two caps of 8: 2 *
  // (63 + 16) = 158.
  EXPECT_EQ(2u * (7 * 9 + 16), rail->meshFilter->mesh()->vertexCount());
  ASSERT_NE(nullptr, rail->meshCollider->mesh());
  // Two end plates of 4 vertices around 7 rings of 8: 4 + 56 + 4 = 64.
  EXPECT_EQ(64u, rail->meshCollider->mesh()->positions.size());
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
