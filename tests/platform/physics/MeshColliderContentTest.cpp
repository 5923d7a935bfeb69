/*
 * Loads scenes from JSON whose MeshCollider names its mesh by path, and checks that the triangles
 * reach the physics world or that the load reports a useful error. The fixture gives each test its
 * own asset root, registers the types and the loader, and keeps the latest load failure in
 * failure_. A test writes its files, starts the load, runs one frame, and reads failure_ before it
 * looks for objects.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/physics/Physics.h"
#include "platform/render/Glb.h"
#include "platform/render/MeshResource.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

// An asset root in a temporary folder with the mesh loader, and a recorder type for scenes.
class MeshColliderContentTest : public PhysicsTest {
 protected:
  // The test's name in the path keeps tests apart, and a folder left by an aborted run is cleared
  // first. Types and loader are registered here, before a test can load a scene that needs them.
  MeshColliderContentTest()
      : root_(fs::temp_directory_path() /
              (std::string("vantor-mesh-collider-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "scenes");
    RegisterPhysicsTypes();
    content::TypeRegistry::Global().Register<PairRecorder>("platform.testing.PairRecorder");
    RegisterMeshResourceLoader(resources_);
    engine.sceneManager().sceneLoadFailed.Subscribe(
        this, [this](const std::string&, const std::string& why) { failure_ = why; });
  }
  ~MeshColliderContentTest() override { fs::remove_all(root_); }

  // A floor quad 20 m across at y = 0, in two submeshes of one triangle each.
  static Mesh Floor() {
    // The quad is split along x = z, with both normals towards +y. The ball at (2, 3) and the ray
    // at (-5, 5) have z greater than x and so meet the second submesh; a loader that kept just the
    // first would fail there.
    Mesh m;
    m.name = "Floor_Collider";
    m.SetVertices({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}});
    m.SetSubMeshCount(2);
    m.SetTriangles({0, 2, 1}, 0);
    m.SetTriangles({0, 3, 2}, 1);
    return m;
  }

  void WriteScene(const std::string& name, const std::string& meshField) {
    // meshField goes in as raw JSON, so a path must bring its own quotes, while null and 3 stand
    // bare. The stream is a temporary: it closes at the end of the statement, before the scene is
    // loaded.
    std::ofstream(root_ / "scenes" / (name + ".json")) << R"({"objects": [
      {"name": "Floor", "components": [{"type": "platform.MeshCollider",
                                        "fields": {"mesh": )" +
                                                              meshField + R"(}}]},
      {"name": "Ball", "transform": {"position": [2, 1, 3]}, "components": [
        {"type": "platform.SphereCollider", "fields": {"radius": 0.5}},
        {"type": "platform.Rigidbody"},
        {"type": "platform.testing.PairRecorder"}]}
    ]})";
  }

  GameObject* Find(const std::string& name) {
    // Searches by way of colliders, so an object without one is not found.
    std::vector<Collider*> colliders;
    engine.FindObjectsOfType(colliders);
    for (Collider* c : colliders)
      if (c->gameObject().name() == name) return &c->gameObject();
    return nullptr;
  }

  // Must stay declared ahead of resources_, whose initializer reads it.
  fs::path root_;
  content::Resources& resources_ = engine.AddModule<content::Resources>(engine, root_);
  std::string failure_;
};

TEST_F(MeshColliderContentTest, MeshNamedByPathLoadsAndCollides) {
  WriteGlb(Floor(), root_ / "meshes" / "RailColliders" / "Floor_Collider.glb");
  WriteScene("Track", R"("RailColliders/Floor_Collider.glb")");
  engine.sceneManager().LoadSceneAsync("Track");
  engine.RunFrame();
  ASSERT_EQ("", failure_);
  GameObject* floor = Find("Floor");
  GameObject* ball = Find("Ball");
  ASSERT_NE(floor, nullptr);
  ASSERT_NE(ball, nullptr);
  const auto& mesh = floor->GetComponent<MeshCollider>()->mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->triangleCount(), 2u);  // every submesh's triangles
  EXPECT_EQ(mesh->positions, Floor().vertices());

  Steps(60);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_THAT(ball->GetComponent<PairRecorder>()->events, Contains("CollisionEnter Floor"));
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({-5, 3, 5}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject(), floor);
}

TEST_F(MeshColliderContentTest, NullMeansNoTrianglesAndAMissingFileIsAnError) {
  WriteScene("Empty", "null");
  engine.sceneManager().LoadSceneAsync("Empty");
  engine.RunFrame();
  ASSERT_EQ("", failure_);
  ASSERT_NE(Find("Floor"), nullptr);
  EXPECT_EQ(Find("Floor")->GetComponent<MeshCollider>()->mesh(), nullptr);

  const struct {
    const char* field;
    const char* named;
  } broken[] = {
      {R"("RailColliders/Nope.glb")", "RailColliders/Nope.glb"},
      {R"("../secret.glb")", "../secret.glb"},
      {"3", "mesh"},
  };
  for (const auto& c : broken) {
    // An error from the previous case must not satisfy the checks of this one. Rewriting the same
    // scene name replaces the file.
    failure_.clear();
    WriteScene("Broken", c.field);
    engine.sceneManager().LoadSceneAsync("Broken");
    engine.RunFrame();
    EXPECT_NE(std::string::npos, failure_.find(c.named)) << c.field << ": " << failure_;
    EXPECT_NE(std::string::npos, failure_.find("MeshCollider")) << c.field << ": " << failure_;
  }
}

}  // namespace
}  // namespace platform::testing
