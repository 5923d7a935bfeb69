#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderTypes.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

class PrimitiveMeshContentTest : public ::testing::Test {
 protected:
  PrimitiveMeshContentTest() {
    RegisterRenderTypes();
    root = std::filesystem::temp_directory_path() /
           ("vantor-primitive-mesh-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root);
    for (const char* d : {"scenes", "templates", "settings", "meshes"})
      std::filesystem::create_directories(root / d);
    engine.AddModule<content::Resources>(engine, root);
  }
  ~PrimitiveMeshContentTest() override { std::filesystem::remove_all(root); }

  void Load(const std::string& sceneJson) {
    std::ofstream(root / "scenes" / "Pieces.json") << sceneJson;
    engine.sceneManager().LoadSceneAsync("Pieces");
    engine.RunFrame();
  }

  Engine engine;
  std::filesystem::path root;
};

// Stored pieces of an obstacle, switched on all at once in the middle of a level as it breaks:
// their meshes were made when the scene loaded, and neither that nor starting a few hundred
// components at once allocates.
TEST_F(PrimitiveMeshContentTest, PiecesSwitchedOnDuringPlayHaveTheirMeshesAndAllocateNothing) {
  constexpr int kPieces = 60;
  std::string pieces;
  for (int i = 0; i < kPieces; ++i) {
    // Each size is new to the process, so no earlier test made its mesh.
    const std::string size = std::to_string(0.3 + 0.001 * i) + ", 0.41, 0.53";
    pieces += std::string(i == 0 ? "" : ",") + R"({"name": "Piece )" + std::to_string(i) +
              R"(", "components": [{"type": "platform.PrimitiveMesh", "fields": {"shape":
              "RoundedBox", "size": [)" +
              size + R"(], "radius": 0.07}}, {"type": "platform.MeshRenderer"}]})";
  }
  Load(R"({"objects": [{"name": "Stored", "active": false, "children": [)" + pieces + "]}]}");
  Scene* scene = engine.sceneManager().GetSceneByName("Pieces");
  ASSERT_NE(scene, nullptr);
  GameObject& stored = *scene->GetRootGameObjects().at(0);
  std::vector<MeshFilter*> filters;
  filters.reserve(kPieces);
  engine.FindObjectsOfType(filters, true);
  ASSERT_EQ(filters.size(), static_cast<std::size_t>(kPieces)) << "filters are made at load";
  for (const MeshFilter* f : filters)
    ASSERT_NE(f->mesh(), nullptr) << f->gameObject().name();
  engine.RunFrames(2);

  const std::size_t before = vantor::testing::AllocationCount();
  stored.SetActive(true);
  engine.RunFrames(2);
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  for (const MeshFilter* f : filters)
    EXPECT_TRUE(f->isActiveAndEnabled());
}

}  // namespace
}  // namespace platform
