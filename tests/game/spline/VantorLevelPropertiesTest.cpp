/*
 * Checks how the level properties component looks to the type registry and how it is filled from a
 * scene file. The first test reads the defaults of a component added in code; the second writes a
 * scene to temporary content, loads it through the engine and reads the same fields back. Both
 * need RegisterSplineTypes first, because the registry finds types and fields by their registered
 * names.
 */
#include <any>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/spline/BezierSpline.h"
#include "game/spline/SplineTypes.h"
#include "game/spline/VantorLevelProperties.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "tests/support/TempContent.h"

namespace tarvo::Vantor::Gameplay {
namespace {

TEST(VantorLevelPropertiesTest, PropertyMapHoldsExactlyTheThreeLevelValues) {
  RegisterSplineTypes();
  platform::Engine engine;
  auto& scene = engine.sceneManager().CreateScene("Level");
  auto& go = engine.CreateGameObject("Properties", &scene);
  auto& properties = go.AddComponent<VantorLevelProperties>();
  const auto values = platform::content::TypeRegistry::Global().NonPublicFieldValues(properties);
  ASSERT_EQ(3u, values.size());
  // The order is part of what is checked, and the lookups by index below and in the next test rely
  // on it.
  EXPECT_EQ("startingDistance", values[0].first);
  EXPECT_EQ("distanceToEnd", values[1].first);
  EXPECT_EQ("spline", values[2].first);
  // any_cast throws unless the stored type matches exactly, so these lines check the field types
  // as well as the values.
  EXPECT_EQ(0.0f, std::any_cast<float>(values[0].second));
  EXPECT_EQ(10.0f, std::any_cast<float>(values[1].second));
  EXPECT_FALSE(std::any_cast<platform::Ref<BezierSpline>>(values[2].second).IsSet());

  const auto* info =
      platform::content::TypeRegistry::Global().Find("tarvo.Vantor.Gameplay.VantorLevelProperties");
  ASSERT_NE(nullptr, info);
  const auto* base =
      platform::content::TypeRegistry::Global().Find("tarvo.Commons.Levels.LevelProperties");
  ASSERT_NE(nullptr, base);
  EXPECT_TRUE(info->IsA(*base));
}

TEST(VantorLevelPropertiesTest, LevelSceneLoadsTrackAndProperties) {
  RegisterSplineTypes();
  vantor::test::TempContent assets("vantor-level-properties");
  // The spline field holds 2, the id of the BezierSpline component, and not 1, the id of the
  // object that carries it. The two modes belong to the two ends of the single curve.
  assets.Write("scenes/Level_Test.json", R"({"objects": [
    {"name": "Track", "id": 1, "transform": {"position": [0, 0, 5]},
     "components": [{"type": "tarvo.Vantor.Gameplay.BezierSpline", "id": 2, "fields": {
       "points": [[0, 0, 0], [0, 0, 1], [0, 0, 2], [0, 0, 3]],
       "modes": ["Free", "Mirrored"], "loop": false}}]},
    {"name": "Level", "components": [{"type": "tarvo.Vantor.Gameplay.VantorLevelProperties",
       "fields": {"startingDistance": 1.5, "distanceToEnd": 2, "spline": 2}}]}
  ]})");
  platform::Engine engine;
  engine.AddModule<platform::content::Resources>(engine, assets.root());
  std::string failure;
  // The address of failure serves as the subscriber key, and the lambda writes the reason into the
  // same string.
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Level_Test");
  // The load is only requested above; running one frame is enough for it to finish.
  engine.RunFrame();
  // Checked before the objects are looked up, so that a failed load reports its reason and not
  // just a null pointer.
  ASSERT_EQ("", failure);
  auto* properties = engine.FindObjectOfType<VantorLevelProperties>();
  ASSERT_NE(nullptr, properties);
  const auto values = platform::content::TypeRegistry::Global().NonPublicFieldValues(*properties);
  ASSERT_EQ(3u, values.size());
  EXPECT_EQ(1.5f, std::any_cast<float>(values[0].second));
  // The file has the integer 2 here, yet the field must arrive as a float.
  EXPECT_EQ(2.0f, std::any_cast<float>(values[1].second));
  auto spline = std::any_cast<platform::Ref<BezierSpline>>(values[2].second);
  ASSERT_TRUE(spline.IsSet());
  EXPECT_EQ(4, spline->ControlPointCount());
  EXPECT_EQ(BezierControlPointMode::Mirrored, spline->Modes()[1]);
  // Distance 10 lies beyond the track of length 3 and yields its end. Local z = 3 plus the
  // object's offset of 5 is 8 in world space, and taking the 5 away leaves 3.
  EXPECT_NEAR(3.0f, spline->GetPointAtDistance(10.0f).z - 5.0f, 1e-5f);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
