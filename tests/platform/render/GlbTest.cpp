#include "platform/render/Glb.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshResource.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class GlbTest : public ::testing::Test {
 protected:
  GlbTest()
      : root_(fs::temp_directory_path() /
              (std::string("vantor-glb-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~GlbTest() override { fs::remove_all(root_); }
  fs::path root_;
};

Mesh Sample() {
  Mesh m;
  m.name = "Rail Left_Collider";
  m.SetVertices({{0, 0, 0}, {1.5f, 0, 0}, {0, -0.25f, 3}, {1e-7f, 2, -4}, {7, 7, 7}});
  m.SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}, {1, 0, 0}});
  m.SetUVs(0, {{0, 0}, {1, 0}, {0, 0.333333f}, {1, 1}, {0.5f, 0.5f}});
  m.SetSubMeshCount(4);
  m.SetTriangles({0, 1, 2}, 0);
  m.SetTriangles({1, 3, 2, 2, 3, 4}, 2);
  m.SetTriangles({4, 3, 0}, 3);
  return m;
}

TEST_F(GlbTest, WrittenMeshReadsBackEqual) {
  const Mesh m = Sample();
  WriteGlb(m, root_ / "RailColliders" / "a.glb");
  const Mesh back = ReadGlb(root_ / "RailColliders" / "a.glb");
  EXPECT_EQ(m.name, back.name);
  EXPECT_EQ(m.vertices(), back.vertices());
  EXPECT_EQ(m.normals(), back.normals());
  EXPECT_EQ(m.uv(), back.uv());
  EXPECT_EQ(4, back.subMeshCount());
  EXPECT_TRUE(back.GetTriangles(1).empty());
  EXPECT_EQ(m.bounds(), back.bounds());
  EXPECT_TRUE(m == back);
  EXPECT_FALSE(fs::exists(root_ / "RailColliders" / "a.glb.tmp"));
}

TEST_F(GlbTest, AttributesThatAreMissingStayMissing) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  WriteGlb(m, root_ / "points.glb");  // vertices only, no triangles
  const Mesh back = ReadGlb(root_ / "points.glb");
  EXPECT_EQ(m.vertices(), back.vertices());
  EXPECT_TRUE(back.normals().empty());
  EXPECT_TRUE(back.uv().empty());
  EXPECT_EQ(1, back.subMeshCount());
  EXPECT_EQ(0u, back.indexCount());
}

TEST_F(GlbTest, FailuresNameTheFile) {
  EXPECT_THROW(WriteGlb(Mesh{}, root_ / "empty.glb"), MeshFileError);
  const auto missing = root_ / "missing.glb";
  try {
    ReadGlb(missing);
    FAIL();
  } catch (const MeshFileError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(missing.string()));
  }
  std::ofstream(root_ / "garbage.glb") << "glTF not really";
  EXPECT_THROW(ReadGlb(root_ / "garbage.glb"), MeshFileError);
  std::ofstream(root_ / "text.gltf") << R"({"asset": {"version": "2.0"}})";
  EXPECT_THROW(ReadGlb(root_ / "text.gltf"), MeshFileError);
}

TEST_F(GlbTest, ContentReferencesMeshesByPath) {
  RegisterRenderMeshTypes();
  fs::create_directories(root_ / "scenes");
  WriteGlb(Sample(), root_ / "meshes" / "RailMeshes" / "Rail.glb");
  std::ofstream(root_ / "scenes" / "Track.json") << R"({"objects": [
    {"name": "A", "components": [{"type": "platform.MeshFilter",
                                  "fields": {"mesh": "RailMeshes/Rail.glb"}}]},
    {"name": "B", "components": [{"type": "platform.MeshFilter",
                                  "fields": {"mesh": "RailMeshes/Rail.glb"}}]},
    {"name": "C", "components": [{"type": "platform.MeshFilter", "fields": {"mesh": null}}]}
  ]})";
  std::ofstream(root_ / "scenes" / "Broken.json") << R"({"objects": [
    {"name": "A", "components": [{"type": "platform.MeshFilter",
                                  "fields": {"mesh": "RailMeshes/Nope.glb"}}]}]})";
  Engine engine;
  auto& resources = engine.AddModule<content::Resources>(engine, root_);
  RegisterMeshResourceLoader(resources);
  std::string failure;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Track");
  engine.RunFrame();
  ASSERT_EQ("", failure);
  std::vector<MeshFilter*> filters;
  engine.FindObjectsOfType(filters);
  ASSERT_EQ(3u, filters.size());
  ASSERT_NE(nullptr, filters[0]->mesh());
  EXPECT_EQ(filters[0]->mesh(), filters[1]->mesh());  // loaded once, shared
  EXPECT_EQ(Sample(), *filters[0]->mesh());
  EXPECT_EQ(nullptr, filters[2]->mesh());

  engine.sceneManager().LoadSceneAsync("Broken");
  engine.RunFrame();
  EXPECT_NE(std::string::npos, failure.find("RailMeshes/Nope.glb")) << failure;
}

}  // namespace
}  // namespace platform
