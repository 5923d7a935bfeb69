/*
 * Checks that meshes survive being written to and read from binary glTF files, that bad files fail
 * with an error naming them, and that scenes can refer to meshes by path. Each test works in a
 * temporary directory of its own, which is emptied before and removed after it. Small builders
 * produce a sample mesh and hand-written glTF text or binaries, so the reader also meets input
 * that the writer would not produce.
 */
#include "platform/render/Glb.h"

#include <cstdint>
#include <cstring>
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
  // The test's name is part of the path, so tests of this suite running side by side do not share
  // files. Removing the directory first clears what an aborted run left behind.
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

// The sample has five vertices with a normal and a UV each. Sub-mesh 1 is left without triangles
// between filled ones, so a reader that dropped empty sub-meshes would move the later ones and
// fail the comparison.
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
  // The folder does not exist yet, so the writer has to create it.
  WriteGlb(m, root_ / "RailColliders" / "a.glb");
  const Mesh back = ReadGlb(root_ / "RailColliders" / "a.glb");
  EXPECT_EQ(m.name, back.name);
  // The comparison is exact, without a tolerance: values such as 1e-7 must come back as the very
  // same floats.
  EXPECT_EQ(m.vertices(), back.vertices());
  EXPECT_EQ(m.normals(), back.normals());
  EXPECT_EQ(m.uv(), back.uv());
  EXPECT_EQ(4, back.subMeshCount());
  EXPECT_TRUE(back.GetTriangles(1).empty());
  EXPECT_EQ(m.bounds(), back.bounds());
  EXPECT_TRUE(m == back);
  // No temporary file may stay beside the finished one.
  EXPECT_FALSE(fs::exists(root_ / "RailColliders" / "a.glb.tmp"));
}

TEST_F(GlbTest, AttributesThatAreMissingStayMissing) {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  WriteGlb(m, root_ / "points.glb");  // vertices only, no triangles
  const Mesh back = ReadGlb(root_ / "points.glb");
  EXPECT_EQ(m.vertices(), back.vertices());
  // Missing attributes must come back empty, not filled with default values for the three
  // vertices.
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
  // The text starts like a binary glTF header but goes on as something else. The stream is a
  // temporary, so the file is closed and complete before it is read.
  std::ofstream(root_ / "garbage.glb") << "glTF not really";
  EXPECT_THROW(ReadGlb(root_ / "garbage.glb"), MeshFileError);
  // This is valid JSON with a version but without any mesh, and must fail as well.
  std::ofstream(root_ / "text.gltf") << R"({"asset": {"version": "2.0"}})";
  EXPECT_THROW(ReadGlb(root_ / "text.gltf"), MeshFileError);
}

// One triangle whose 44-byte buffer (three positions, three 16-bit indices) is at `bufferUri`;
// `more` adds members to the top-level object.
std::string TriangleGltf(const std::string& bufferUri, const std::string& more = "") {
  // The positions take 3 * 3 * 4 = 36 bytes and the indices 3 * 2 = 6 more from offset 36; two
  // bytes of padding make 44. Text passed as `more` has to begin with a comma, as it is placed
  // right after the meshes array.
  return R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 44, "uri": ")" +
         bufferUri + R"("}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 0, 1]},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])" +
         more + "}";
}

// Carries the buffer inside the glTF text, so that no second file is needed. The triangle it must
// yield is spelled out where Inline.gltf is read.
constexpr const char* kTriangleDataUri =
    "data:application/octet-stream;base64,"
    "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAAAAAIA/AAABAAIAAAA=";

// A glTF binary of a JSON chunk only: its buffers must come from their URIs.
std::string GlbOfJson(std::string json) {
  // A chunk's length must be a multiple of four, and JSON is padded with spaces, which do not
  // change its meaning.
  while (json.size() % 4 != 0)
    json += ' ';
  std::string out = "glTF";
  // Writes the lowest byte first, whatever the byte order of the machine.
  const auto u32 = [&out](std::size_t v) {
    for (int i = 0; i < 4; ++i)
      out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  u32(2);
  // The total counts the 12-byte file header and the 8-byte chunk header too: 400 bytes of JSON
  // give 420.
  u32(12 + 8 + json.size());
  u32(json.size());
  u32(0x4E4F534A);  // "JSON"
  return out + json;
}

TEST_F(GlbTest, MeshFilesReadNoOtherFile) {
  // Two folders below the root, so that "../../secret.bin" leads to a file that really exists.
  const fs::path meshes = root_ / "assets" / "meshes";
  fs::create_directories(meshes);
  // What a hostile file would like to read: a valid buffer, two folders up and beside it.
  std::string buffer(44, '\0');
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::uint16_t indices[3] = {0, 1, 2};
  std::memcpy(buffer.data(), positions, sizeof positions);
  std::memcpy(buffer.data() + 36, indices, sizeof indices);
  std::ofstream(root_ / "secret.bin", std::ios::binary) << buffer;
  std::ofstream(meshes / "Beside.bin", std::ios::binary) << buffer;
  const std::string dataBuffer = kTriangleDataUri;

  // The files referred to exist and the buffers hold a valid triangle, so a refusal can only come
  // from the reference itself. In the image case the mesh data is inline, and the reference to an
  // image alone must be enough to refuse the file.
  const struct {
    const char* name;
    const char* file;
    std::string contents;
  } refused[] = {
      {"text, buffer two folders up", "Up.gltf", TriangleGltf("../../secret.bin")},
      {"binary, buffer two folders up", "Up.glb", GlbOfJson(TriangleGltf("../../secret.bin"))},
      {"text, absolute buffer path", "Absolute.gltf",
       TriangleGltf((root_ / "secret.bin").generic_string())},
      {"text, buffer beside it", "Beside.gltf", TriangleGltf("Beside.bin")},
      {"text, image two folders up", "Image.gltf",
       TriangleGltf(dataBuffer, R"(, "images": [{"uri": "../../secret.bin"}])")},
  };
  for (const auto& c : refused) {
    std::ofstream(meshes / c.file, std::ios::binary) << c.contents;
    try {
      ReadGlb(meshes / c.file);
      ADD_FAILURE() << c.name << ": read";
    } catch (const MeshFileError& e) {
      const std::string what = e.what();
      EXPECT_NE(std::string::npos, what.find((meshes / c.file).string())) << c.name;
      // The message must give the reason too, so that a failure from some other cause, such as a
      // parse error, does not pass for a refusal.
      EXPECT_NE(std::string::npos, what.find("other file")) << c.name << ": " << what;
    }
  }

  // Data the file carries itself is read: a data URI or a binary file's own chunk.
  std::ofstream(meshes / "Inline.gltf") << TriangleGltf(dataBuffer);
  const Mesh inline_ = ReadGlb(meshes / "Inline.gltf");
  EXPECT_EQ(inline_.vertices(), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
  EXPECT_EQ(inline_.triangles(), (std::vector<int>{0, 1, 2}));
  // Covers the second way for a file to carry its data: the writer's output has to be readable
  // under the same rule.
  WriteGlb(inline_, meshes / "Written.glb");
  EXPECT_EQ(inline_.vertices(), ReadGlb(meshes / "Written.glb").vertices());
}

TEST_F(GlbTest, ContentReferencesMeshesByPath) {
  RegisterRenderMeshTypes();
  fs::create_directories(root_ / "scenes");
  // Scenes name the mesh relative to the "meshes" folder, so "RailMeshes/Rail.glb" in the JSON is
  // this file.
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
  // The mesh types and this loader have to be in place before a scene that refers to meshes is
  // loaded.
  RegisterMeshResourceLoader(resources);
  std::string failure;
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Track");
  // The request is carried out during a frame, so the results are looked at only after one has
  // run.
  engine.RunFrame();
  // Comparing with the empty string makes a failed load print its reason here, before the objects
  // are looked up.
  ASSERT_EQ("", failure);
  std::vector<MeshFilter*> filters;
  engine.FindObjectsOfType(filters);
  ASSERT_EQ(3u, filters.size());
  ASSERT_NE(nullptr, filters[0]->mesh());
  EXPECT_EQ(filters[0]->mesh(), filters[1]->mesh());  // loaded once, shared
  EXPECT_EQ(Sample(), *filters[0]->mesh());
  // A null reference is allowed: the filter has no mesh and the scene still loads.
  EXPECT_EQ(nullptr, filters[2]->mesh());

  engine.sceneManager().LoadSceneAsync("Broken");
  engine.RunFrame();
  // The message has to name the mesh that was not found, not only the scene.
  EXPECT_NE(std::string::npos, failure.find("RailMeshes/Nope.glb")) << failure;
}

}  // namespace
}  // namespace platform
