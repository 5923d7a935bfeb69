/*
 * Exercises the text form of a level in both directions. A table of faulty descriptions checks
 * that ParseLevelDescription throws LevelError with an exact message, which starts with the file
 * name passed in. A round trip then parses a description, writes it with LevelDescriptionText,
 * parses that again and compares both the text and chosen fields.
 */
#include "game/levels/LevelDescription.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvo::Vantor::Levels {
namespace {

const std::string kTrack = R"("track": {"waypoints": [[0, 0, 0], [0, 0, 60]]})";

// Splices raw JSON: extra lands right after the closing bracket of objects, so it has to bring its
// own leading comma, as in the UnknownField case.
std::string Description(const std::string& objects, const std::string& extra = "") {
  return R"({"scene": "Level_T", )" + kTrack + R"(, "objects": [)" + objects + "]" + extra + "}";
}

struct BadDescription {
  // Doubles as the last part of the generated test name, so it has to be unique in the table and
  // hold just letters, digits and underscores.
  const char* name;
  std::string text;
  std::string message;  // the whole message names the file and the field
};

void PrintTo(const BadDescription& c, std::ostream* os) {
  *os << c.name;
}

class BadDescriptions : public testing::TestWithParam<BadDescription> {};

TEST_P(BadDescriptions, AreRefusedNamingTheFileAndTheField) {
  try {
    ParseLevelDescription(GetParam().text, "tools/levels/Level_T.json");
    // Reached when the parser accepts the text. An exception of an unrelated type passes the
    // handler below and GoogleTest reports it as a failure.
    FAIL() << "no error";
  } catch (const LevelError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Indices in the messages count from zero: track.waypoints[1][1] is the second number of the
// second point, and objects[1] is the zone that follows a stone. The whole string is compared, so
// rewording a message in the parser needs the same change here.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescriptions,
    testing::Values(
        BadDescription{"NotJson", "{", "tools/levels/Level_T.json: not valid JSON"},
        BadDescription{"UnknownField", Description("", R"(, "speed": 3)"),
                       "tools/levels/Level_T.json: unknown field 'speed'"},
        BadDescription{"NoScene", R"({)" + kTrack + R"(, "objects": []})",
                       "tools/levels/Level_T.json: missing field 'scene'"},
        BadDescription{"SceneNamingAFolder",
                       R"({"scene": "../Main", )" + kTrack + R"(, "objects": []})",
                       "tools/levels/Level_T.json: field 'scene': a scene name must not name a "
                       "folder, got \"../Main\""},
        BadDescription{"OneWaypoint",
                       R"({"scene": "L", "track": {"waypoints": [[0, 0, 0]]}, "objects": []})",
                       "tools/levels/Level_T.json: track.waypoints: expected at least two [x, y, "
                       "z] points"},
        BadDescription{"WaypointNotANumber",
                       R"({"scene": "L", "track": {"waypoints": [[0, 0, 0], [0, "up", 9]]},
                           "objects": []})",
                       "tools/levels/Level_T.json: track.waypoints[1][1]: expected a number, got "
                       "\"up\""},
        BadDescription{"NegativeRoadWidth",
                       R"({"scene": "L", "track": {"waypoints": [[0, 0, 0], [0, 0, 9]],
                           "roadHalfWidth": -1}, "objects": []})",
                       "tools/levels/Level_T.json: track.roadHalfWidth: must be positive"},
        BadDescription{"UnknownKind", Description(R"({"kind": "tree", "at": 3})"),
                       "tools/levels/Level_T.json: objects[0].kind: expected one of barrel, "
                       "container, gate, rocket, stone, tank or attackZone, got \"tree\""},
        BadDescription{"ObjectWithoutDistance", Description(R"({"kind": "stone"})"),
                       "tools/levels/Level_T.json: objects[0]: missing field 'at' (distance "
                       "along the track)"},
        BadDescription{"CountZero", Description(R"({"kind": "rocket", "at": 3, "count": 0})"),
                       "tools/levels/Level_T.json: objects[0].count: expected a positive integer "
                       "up to 1000"},
        BadDescription{"ZoneEndingBeforeItStarts",
                       Description(R"({"kind": "stone", "at": 3}, {"kind": "attackZone",
                                       "from": 20, "to": 10})"),
                       "tools/levels/Level_T.json: objects[1]: an attack zone must end after it "
                       "starts"},
        BadDescription{"RouteStepOfOneNumber", Description("", R"(, "route": [[3]])"),
                       "tools/levels/Level_T.json: route[0]: expected [distance, side]"}),
    [](const testing::TestParamInfo<BadDescription>& info) {
      return std::string(info.param.name);
    });

TEST(LevelDescriptionText, ReadsBackAsTheSameDescription) {
  const LevelDescription d = ParseLevelDescription(
      Description(R"({"kind": "rocket", "at": 4, "side": -1.5, "count": 3, "spacing": 2},
                     {"kind": "tank", "at": 30, "yaw": 90, "lift": 0.5, "name": "Boss"},
                     {"kind": "attackZone", "from": 20, "to": 40})",
                  R"(, "title": "T", "startingDistance": 2, "route": [[0, 0], [10, 1.5]])"),
      "a.json");
  const std::string text = LevelDescriptionText(d);
  const LevelDescription again = ParseLevelDescription(text, "b.json");
  // The second parse gets another file name, so equal text also shows that this name is not
  // written out. Equality would still hold if the first write dropped a field, which is why single
  // fields are checked below.
  EXPECT_EQ(LevelDescriptionText(again), text);
  ASSERT_EQ(again.objects.size(), 3u);
  EXPECT_EQ(again.objects[0].count, 3);
  // Exact comparison works because 2, 90, 40 and 1.5 have exact binary forms.
  EXPECT_EQ(again.objects[0].spacing, 2.0);
  EXPECT_EQ(again.objects[1].yaw, 90.0);
  EXPECT_EQ(again.objects[1].name, "Boss");
  EXPECT_EQ(again.objects[2].to, 40.0);
  EXPECT_EQ(again.startingDistance, 2.0);
  // The input leaves distanceToEnd out, and it has to stay unset instead of coming back as a
  // written default.
  EXPECT_FALSE(again.distanceToEnd.has_value());
  ASSERT_EQ(again.route.size(), 2u);
  // A route step is [distance, side], and the side is held in y.
  EXPECT_EQ(again.route[1].y, 1.5);
}

}  // namespace
}  // namespace tarvo::Vantor::Levels
