/*
 * Builds small levels from JSON descriptions and inspects the result. ParseLevelDescription turns
 * text into a LevelDescription, BuildLevel turns that into scene text, a road and a collider, and
 * the placement test parses the scene text again to look objects up by name and compare their
 * positions. The remaining tests cover repeatability and descriptions that BuildLevel must refuse
 * with a LevelError.
 */
#include "game/levels/LevelBuilder.h"

#include <string>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace tarvo::Vantor::Levels {
namespace {

using Json = nlohmann::json;

// A straight 60 m track along +z: the rider's right is +x.
LevelDescription Straight(const std::string& objects) {
  return ParseLevelDescription(R"({"scene": "Level_T", "distanceToEnd": 8,
      "track": {"waypoints": [[0, 0, 0], [0, 0, 30], [0, 0, 60]]}, "objects": [)" +
                                   objects + "]}",
                               "tools/levels/Level_T.json");
}

// Searches the direct children of a top-level object named group. The result points into scene, so
// scene must outlive it, and it is null when no such child is found.
const Json* Child(const Json& scene, const std::string& group, const std::string& name) {
  for (const auto& o : scene["objects"])
    if (o["name"] == group)
      for (const auto& c : o["children"])
        if (c["name"] == name) return &c;
  return nullptr;
}

glm::dvec3 Position(const Json& object) {
  const auto& p = object["transform"]["position"];
  return {p[0].get<double>(), p[1].get<double>(), p[2].get<double>()};
}

TEST(LevelBuilder, PlacesRowsZonesAndTheFinishAlongTheTrack) {
  const BuiltLevel level = BuildLevel(Straight(R"(
      {"kind": "rocket", "at": 10, "side": 1.5, "count": 3, "spacing": 2},
      {"kind": "stone", "at": 20, "side": -1},
      {"kind": "tank", "at": 20},
      {"kind": "attackZone", "from": 15, "to": 40})"));
  EXPECT_NEAR(level.length, 60.0, 0.01);
  const Json scene = Json::parse(level.sceneText);

  // Rows are numbered per kind; a positive side lies to the rider's right and rockets float.
  const Json* third = Child(scene, "Rockets", "Rocket 3");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ((*third)["template"], "Rocket");
  EXPECT_NEAR(Position(*third).x, 1.5, 1e-3);
  EXPECT_NEAR(Position(*third).y, 0.3, 1e-3);
  // Rocket n stands at 10 + (n - 1) * 2, which puts the third at 14.
  EXPECT_NEAR(Position(*third).z, 14.0, 1e-2);
  const Json* stone = Child(scene, "Obstacles", "Stone 1");
  ASSERT_NE(stone, nullptr);
  EXPECT_NEAR(Position(*stone).x, -1.0, 1e-3);

  // The tank faces the oncoming rider: half a turn about the track's up from the stone's pose.
  const Json* tank = Child(scene, "Obstacles", "Tank 1");
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ((*tank)["template"], "Obstacles/Tank");
  // A half turn about y is the quaternion with w = 0 and y = 1 or -1; both signs mean the same
  // rotation, hence the absolute value.
  EXPECT_NEAR(std::abs((*tank)["transform"]["rotation"]["y"].get<double>()), 1.0, 1e-5);
  EXPECT_NEAR((*stone)["transform"]["rotation"]["w"].get<double>(), 1.0, 1e-5);

  const Json* enter = Child(scene, "Attack Zones", "Attack Zone 1 Enter");
  const Json* exit = Child(scene, "Attack Zones", "Attack Zone 1 Exit");
  ASSERT_TRUE(enter != nullptr && exit != nullptr);
  EXPECT_NEAR(Position(*enter).z, 15.0, 1e-2);
  EXPECT_NEAR(Position(*exit).z, 40.0, 1e-2);

  // Finish is itself a top-level object, which Child does not return. The flag keeps the loop from
  // passing when there is no such object.
  bool finish = false;
  for (const auto& o : scene["objects"])
    if (o["name"] == "Finish") {
      finish = true;
      // The finish lies distanceToEnd before the end of the track: 60 - 8 = 52.
      EXPECT_NEAR(Position(o).z, 52.0, 1e-2);
    }
  EXPECT_TRUE(finish);
  ASSERT_NE(level.road, nullptr);
  ASSERT_NE(level.collider, nullptr);
  EXPECT_GT(level.road->vertexCount(), 0u);
}

TEST(LevelBuilder, TheSameDescriptionBuildsTheSameBytes) {
  const auto d = Straight(R"({"kind": "barrel", "at": 25, "side": 0.3, "yaw": 33})");
  const BuiltLevel a = BuildLevel(d), b = BuildLevel(d);
  EXPECT_EQ(a.sceneText, b.sceneText);
  // Dereferenced to compare contents; comparing the pointers would test identity instead.
  EXPECT_EQ(*a.road, *b.road);
  EXPECT_EQ(*a.collider, *b.collider);
}

TEST(LevelBuilder, AnObjectPastTheTrackIsAnErrorNamingIt) {
  try {
    // The expected objects[1] is the second stone, counted from zero: 75 is past the 60 m track,
    // while the first stone at 10 lies on it.
    BuildLevel(Straight(R"({"kind": "stone", "at": 10}, {"kind": "stone", "at": 75})"));
    FAIL() << "no error";
  } catch (const LevelError& e) {
    EXPECT_NE(std::string(e.what()).find("tools/levels/Level_T.json: objects[1]: distance 75 "
                                         "lies outside the track"),
              std::string::npos)
        << e.what();
  }
}

TEST(LevelBuilder, WaypointsBeyondTheStageAreRefused) {
  auto d = Straight("");
  // Changed after parsing, so it is BuildLevel that has to reject the coordinate.
  d.waypoints[1].x = 2e5;
  EXPECT_THROW(BuildLevel(d), LevelError);
}

}  // namespace
}  // namespace tarvo::Vantor::Levels
