/*
 * Loads scenes written as JSON through the content module and checks that render components come
 * out with the fields the text gives. Each test starts with its own temporary content folder; Load
 * writes one scene there, asks for it and runs a frame, then hands back the load error, empty on
 * success. The tests then look the components up in the engine, for a good scene and for one with
 * an unknown shape name.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderTypes.h"

namespace platform {
namespace {

class RenderContentTest : public ::testing::Test {
 protected:
  // The render types are registered before any scene is read, since the JSON refers to components
  // by type name. The test's name in the path keeps tests from sharing a folder.
  RenderContentTest() {
    RegisterRenderTypes();
    root = std::filesystem::temp_directory_path() /
           ("vantor-render-content-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left behind.
    std::filesystem::remove_all(root);
    for (const char* d : {"scenes", "templates", "settings", "meshes"})
      std::filesystem::create_directories(root / d);
    engine.AddModule<content::Resources>(engine, root);
  }
  ~RenderContentTest() override { std::filesystem::remove_all(root); }

  std::string Load(const std::string& sceneJson) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // loading starts.
    std::ofstream(root / "scenes" / "Shapes.json") << sceneJson;
    std::string error;
    // The handler writes to a local variable, so it has to be unsubscribed before this function
    // returns.
    engine.sceneManager().sceneLoadFailed.Subscribe(
        this, [&](const std::string&, const std::string& e) { error = e; });
    engine.sceneManager().LoadSceneAsync("Shapes");
    engine.RunFrame();
    engine.sceneManager().sceneLoadFailed.Unsubscribe(this);
    return error;
  }

  Engine engine;
  std::filesystem::path root;
};

TEST_F(RenderContentTest, SceneNamesShapesColoursCameraLightAndSettings) {
  ASSERT_EQ("", Load(R"({"objects": [
    {"name": "Barrel", "components": [
      {"type": "platform.PrimitiveMesh", "fields": {"shape": "Cylinder", "size": [0.8, 1.2, 0.8]}},
      {"type": "platform.MeshRenderer", "fields": {"colors": [[1, 0.2, 0.1, 1]], "castShadows": false}}]},
    {"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "platform.Camera", "fields": {"fieldOfView": 50, "nearClipPlane": 0.5, "farClipPlane": 300}}]},
    {"name": "Sun", "components": [
      {"type": "platform.DirectionalLight", "fields": {"color": [1, 0.9, 0.8], "intensity": 1.2}},
      {"type": "platform.RenderSettings", "fields": {"fogStart": 30, "fogEnd": 90, "skyTopColor": [0.1, 0.2, 0.9]}}]}
  ]})"));
  const auto* renderer = engine.FindObjectOfType<MeshRenderer>();
  ASSERT_NE(nullptr, renderer);
  EXPECT_EQ(glm::vec4(1, 0.2f, 0.1f, 1), renderer->ColorOf(0));
  // The scene lists a single colour, so index 3 falls back to that entry.
  EXPECT_EQ(glm::vec4(1, 0.2f, 0.1f, 1), renderer->ColorOf(3)) << "later submeshes take the last";
  EXPECT_FALSE(renderer->castShadows);
  const auto* filter = renderer->GetComponent<MeshFilter>();
  ASSERT_NE(nullptr, filter);
  ASSERT_NE(nullptr, filter->mesh()) << "the primitive filled the filter on creation";
  EXPECT_NEAR(1.2f, filter->mesh()->bounds().size().y, 1e-4f);
  EXPECT_NEAR(0.8f, filter->mesh()->bounds().size().x, 1e-3f);

  const auto* camera = engine.FindObjectOfType<Camera>();
  ASSERT_NE(nullptr, camera);
  EXPECT_FLOAT_EQ(50.0f, camera->fieldOfView);
  EXPECT_FLOAT_EQ(0.5f, camera->nearClipPlane);
  EXPECT_FLOAT_EQ(300.0f, camera->farClipPlane);
  const auto* sun = engine.FindObjectOfType<DirectionalLight>();
  ASSERT_NE(nullptr, sun);
  EXPECT_FLOAT_EQ(1.2f, sun->intensity);
  const auto* settings = engine.FindObjectOfType<RenderSettings>();
  ASSERT_NE(nullptr, settings);
  EXPECT_FLOAT_EQ(30.0f, settings->fogStart);
  EXPECT_EQ(glm::vec3(0.1f, 0.2f, 0.9f), settings->skyTopColor);
  // The scene sets no skyHorizonColor, so it must equal that of a default RenderEnvironment.
  EXPECT_EQ(RenderEnvironment{}.skyHorizonColor, settings->skyHorizonColor) << "defaults stay";
}

TEST_F(RenderContentTest, UnknownShapeIsAnErrorNamingTheField) {
  const std::string error = Load(R"({"objects": [
    {"name": "Odd", "components": [
      {"type": "platform.PrimitiveMesh", "fields": {"shape": "Torus"}}]}]})");
  EXPECT_THAT(error, ::testing::HasSubstr("shape"));
  EXPECT_THAT(error, ::testing::HasSubstr("Torus"));
  // The failed load must not leave a half-configured component in the engine.
  EXPECT_EQ(nullptr, engine.FindObjectOfType<PrimitiveMesh>());
}

}  // namespace
}  // namespace platform
