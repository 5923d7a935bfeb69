#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/checks/CheckLevels.h"
#include "platform/log/Log.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A copy of the game's content with a scene list of its own: the three tutorials and the
// levels a case adds or spoils.
class CheckLevelsTest : public ::testing::Test {
 public:
  CheckLevelsTest()
      : root_(fs::temp_directory_path() /
              ("vantor-check-levels-test-" + std::to_string(::getpid()))) {
    platform::log::SetConsoleLevel(platform::log::Level::Warning);
    fs::remove_all(root_);
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "assets", root_, fs::copy_options::recursive);
  }
  ~CheckLevelsTest() override { fs::remove_all(root_); }

  Json Read(const std::string& file) const {
    std::ifstream in(root_ / file);
    return Json::parse(in);
  }
  void Write(const std::string& file, const Json& json) const {
    std::ofstream(root_ / file) << json.dump(2);
  }
  void ListScenes(const std::vector<std::string>& names) const {
    Json list = Read("settings/LevelScenes.json");
    list["fields"]["names"] = names;
    Write("settings/LevelScenes.json", list);
  }
  // Writes scenes/<name>.json as a copy of `from` changed by `spoil`; the copy keeps using the
  // original's meshes.
  void Derive(const std::string& from, const std::string& name,
              const std::function<void(Json&)>& spoil) const {
    Json scene = Read("scenes/" + from + ".json");
    spoil(scene);
    Write("scenes/" + name + ".json", scene);
  }

  struct Outcome {
    int exitCode = 0;
    std::vector<Json> lines;
    std::string err;
  };
  Outcome Check() const {
    std::ostringstream out, err;
    Outcome o;
    o.exitCode = CheckLevelsMain(root_, out, err);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
      o.lines.push_back(Json::parse(line));
    o.err = err.str();
    return o;
  }

  fs::path root_;
};

Json* FindObject(Json& objects, const std::string& name) {
  for (Json& o : objects)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

// Every stone of the scene becomes a phase gate: wider than the road, and outside an attack
// zone no rocket is fired at it.
void StonesToGates(Json& scene) {
  Json* obstacles = FindObject(scene["objects"], "Obstacles");
  ASSERT_NE(obstacles, nullptr);
  for (Json& o : (*obstacles)["children"])
    if (o["template"] == "Obstacles/Stone") o["template"] = "Obstacles/PhaseGate";
}

// The track's control points, far out of the stage.
void MoveTrackAway(Json& scene) {
  Json* track = FindObject(scene["objects"], "Track");
  ASSERT_NE(track, nullptr);
  for (Json& c : (*track)["components"])
    if (c["type"] == "tarvo.Vantor.Gameplay.BezierSpline")
      for (Json& p : c["fields"]["points"])
        p[0] = p[0].get<double>() + 2000.0;
}

struct BrokenLevel {
  std::string name;
  std::function<void(CheckLevelsTest&)> make;  // adds scene "Level_Broken" or lists a bad one
  std::string listed;                          // the scene the list names fourth
  std::string message;
  friend void PrintTo(const BrokenLevel& c, std::ostream* os) { *os << c.name; }
};

class BrokenLevelTest : public CheckLevelsTest,
                        public ::testing::WithParamInterface<BrokenLevel> {};

TEST_P(BrokenLevelTest, FailsTheCheckWithAMessageNamingTheLevel) {
  const BrokenLevel& c = GetParam();
  c.make(*this);
  ListScenes({"Level_1", "Level_2", "Level_3", c.listed});
  const Outcome o = Check();
  EXPECT_EQ(o.exitCode, 1) << o.err;
  ASSERT_EQ(o.lines.size(), 4u) << o.err;
  const Json& broken = o.lines[3];
  EXPECT_EQ(broken["scene"], c.listed);
  ASSERT_FALSE(broken["errors"].empty());
  EXPECT_NE(broken["errors"].dump().find(c.message), std::string::npos) << broken.dump();
  EXPECT_NE(o.err.find("check-levels: " + c.listed + " (level 3): "), std::string::npos) << o.err;
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(o.lines[i]["errors"].empty()) << o.lines[i].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLevelTest,
    ::testing::Values(
        BrokenLevel{"Unwinnable",
                    [](CheckLevelsTest& t) { t.Derive("Level_1", "Level_Broken", StonesToGates); },
                    "Level_Broken", "the autopilot cannot clear it: it crashed into 'Obstacles/"},
        BrokenLevel{"SceneDoesNotLoad", [](CheckLevelsTest&) {}, "Level_Missing", "does not load"},
        BrokenLevel{"TrackLeavesTheBounds",
                    [](CheckLevelsTest& t) { t.Derive("Level_1", "Level_Broken", MoveTrackAway); },
                    "Level_Broken", "the track leaves the level's bounds"},
        // The first tutorial is short; after the tutorials a ride takes 20 to 60 s.
        BrokenLevel{"TooShortARide", [](CheckLevelsTest&) {}, "Level_1",
                    "its ride takes 17.3 s, outside 20 to 60 s"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CheckLevelsTest, TheTutorialsPassAndARiderWhoNeverSteersLosesThem) {
  ListScenes({"Level_1", "Level_2", "Level_3", "Level_4"});
  const Outcome o = Check();
  EXPECT_EQ(o.exitCode, 0) << o.err;
  ASSERT_EQ(o.lines.size(), 4u);
  for (const Json& line : o.lines) {
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line["autopilot"], "completed");
    EXPECT_EQ(line["neverSteer"], "failed");
    EXPECT_TRUE(line["middleLineObstacle"].get<bool>());
    EXPECT_LE(line["rocketsCollected"].get<int>(), line["rocketsPlaced"].get<int>());
    EXPECT_LE(line["rocketsLeft"].get<int>(), line["rocketsCollected"].get<int>());
    EXPECT_GE(line["margin"].get<double>(), 0.0);
    EXPECT_GT(line["seconds"].get<double>(), 5.0);
  }
  EXPECT_EQ(o.lines[0]["tutorial"], true);
  EXPECT_EQ(o.lines[3]["tutorial"], false);
  // The first tutorial has no rockets, so it needs none; the third needs some for its zone.
  EXPECT_EQ(o.lines[0]["rocketsNeeded"], 0);
  EXPECT_GT(o.lines[2]["rocketsNeeded"].get<int>(), 0);
}

// Checks made elsewhere (the workers of a parallel run send them as LevelCheckToJson lines)
// come back whole, whatever order they are made in, and the output is the one of a run in one
// process, line for line.
TEST_F(CheckLevelsTest, ChecksMadeElsewhereAndSentAsJsonGiveTheSameOutput) {
  ListScenes({"Level_1", "Level_2", "Level_Broken"});
  Derive("Level_3", "Level_Broken", MoveTrackAway);  // a check with errors travels too
  CheckLevelsOptions options;
  options.contentRoot = root_;
  std::ostringstream here, hereErr;
  const int hereExit = CheckLevelsMain(options, here, hereErr);
  options.checkLevels = [&](const std::vector<LevelToCheck>& levels) {
    std::vector<LevelCheck> checks(levels.size());
    for (std::size_t k = levels.size(); k-- > 0;)
      checks[k] = LevelCheckFromJson(
          nlohmann::json::parse(LevelCheckToJson(CheckLevel(options, levels[k])).dump()));
    return checks;
  };
  std::ostringstream there, thereErr;
  EXPECT_EQ(CheckLevelsMain(options, there, thereErr), hereExit);
  EXPECT_EQ(hereExit, 1);
  EXPECT_EQ(there.str(), here.str());
  EXPECT_EQ(thereErr.str(), hereErr.str());
  EXPECT_NE(here.str().find("Level_Broken"), std::string::npos);
}

// Rows that close the road must be broken; a row with a gap wide enough for the rider needs
// nothing.
TEST_F(CheckLevelsTest, RocketsNeededCountTheRowsThatCloseTheRoad) {
  Derive("Level_1", "Level_Walls", [](Json& scene) {
    Json* obstacles = FindObject(scene["objects"], "Obstacles");
    ASSERT_NE(obstacles, nullptr);
    Json& children = (*obstacles)["children"];
    // The lone stone on the middle line at 24 m becomes a gate: 2 hits.
    ASSERT_EQ(children[0]["name"], "Stone 1");
    children[0]["template"] = "Obstacles/PhaseGate";
    // A container beside the stone at 90 m closes that row too; breaking the stone (1 hit)
    // opens it sooner than clearing the container (3).
    ASSERT_EQ(children[5]["name"], "Stone 6");
    Json container = children[5];
    container["template"] = "Obstacles/Container";
    container["name"] = "Container";
    children[5] = container;
  });
  ListScenes({"Level_1", "Level_2", "Level_3", "Level_Walls"});
  const Outcome o = Check();
  ASSERT_EQ(o.lines.size(), 4u);
  EXPECT_EQ(o.lines[0]["rocketsNeeded"], 0) << "every row of the first level leaves a gap";
  EXPECT_EQ(o.lines[3]["rocketsNeeded"], 3) << o.lines[3].dump();
}

TEST_F(CheckLevelsTest, DifficultyThatFallsMoreThanTwiceAfterTheTutorialsIsAnError) {
  // Hard, easy, hard, easy, hard, easy: three steps back.
  ListScenes({"Level_1", "Level_2", "Level_3", "Level_20", "Level_1", "Level_20", "Level_2",
              "Level_20", "Level_1"});
  const Outcome o = Check();
  EXPECT_EQ(o.exitCode, 1);
  ASSERT_EQ(o.lines.size(), 9u);
  int dips = 0;
  for (const Json& line : o.lines)
    dips += line["errors"].dump().find("dips (at most 2)") != std::string::npos;
  EXPECT_EQ(dips, 3) << o.err;
}

}  // namespace
}  // namespace vantor::app
