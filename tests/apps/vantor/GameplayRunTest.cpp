/*
 * Starts the real game executable without a window, then judges a run by its exit code, its
 * printed lines, its JSON trace and the save file it leaves. On builds the command line,
 * HeadlessRun::Vantor runs it and fills a RunResult, and Count, Lines and Find pick facts out of
 * that. Runs within one test share the scratch data directory, so a later run or a "save dump"
 * sees the progress of the earlier one. They share one trace path too, and the next run deletes
 * that file. Bad input is tried by spoiling a fresh copy of the fixture content and expecting an
 * error that names the place.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// Headless runs of the game played: by the autopilot, or by a script.
class GameplayRun : public HeadlessRun {
 public:
  // The spoiling functions below receive a GameplayRun&, and C++ does not let a test body reach
  // the protected `dir` through a reference of that type. This getter and the public helpers give
  // them what they need.
  fs::path Dir() const { return dir; }
  // `vantor --headless --content CONTENT --trace TRACE EXTRA`.
  std::string On(const fs::path& content, const std::string& extra) {
    // The trace has to go to exactly this path, because VantorAsGiven deletes it before a run and
    // reads it back afterwards. With another path run.trace would stay empty. Paths are joined
    // unquoted into a shell command, so they must hold no spaces.
    return "--headless --content " + content.string() + " --trace " +
           (dir / "trace.jsonl").string() + " " + extra;
  }
  static int Count(const RunResult& run, const std::string& event) {
    int n = 0;
    // A const JSON object must already have the key that is looked up, so this relies on the trace
    // lines carrying an "event".
    for (const auto& line : run.trace)
      n += line["event"] == event ? 1 : 0;
    return n;
  }
  // Empty lines are dropped, so the size of the result is the number of levels reported, and
  // output without any text gives an empty vector.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // A copy of the gameplay fixture content to spoil.
  fs::path CopyOfGameplay() {
    // The copy has to start from nothing: fs::copy without an overwrite option throws when a
    // target file exists, and the spoiled files of the case before would otherwise remain.
    fs::remove_all(dir / "gameplay");
    fs::copy(VANTOR_GAMEPLAY_CONTENT, dir / "gameplay", fs::copy_options::recursive);
    return dir / "gameplay";
  }
  // Parsing throws on text that is not JSON, which fails the test right there.
  static Json ReadJson(const fs::path& p) { return Json::parse(std::ifstream(p)); }
  // The temporary stream closes at the end of the statement, so the whole file is on disk before a
  // run reads it.
  static void WriteJson(const fs::path& p, const Json& j) { std::ofstream(p) << j.dump(1); }

  // A finger that touches the screen every half second and never slides.
  fs::path TappingScript(double seconds) {
    // For seconds = 1 the loop runs at t = 0 and t = 0.5 and writes four lines: down at 0, up at
    // 0.1, down at 0.5, up at 0.6. The end is exclusive, and steps of 0.5 are exact in binary, so
    // 120 seconds give exactly 240 taps.
    const fs::path script = dir / "taps.jsonl";
    std::ofstream out(script);
    for (double t = 0.0; t < seconds; t += 0.5)
      out << R"({"time": )" << t << R"(, "kind": "down", "pointer": 0, "x": 540, "y": 480})"
          << "\n"
          << R"({"time": )" << t + 0.1 << R"(, "kind": "up", "pointer": 0, "x": 540, "y": 480})"
          << "\n";
    // The stream is closed by its destructor on return, so the script is complete when the caller
    // starts the game.
    return script;
  }

  // A snapshot of the save for comparing before and after. The bytes show changed content, the
  // time shows a rewrite with the same content, and the names show a file added or left behind
  // next to the save.
  struct FileState {
    std::string bytes;
    fs::file_time_type written;
    std::set<std::string> names;  // of the data directory
    bool operator==(const FileState&) const = default;
  };
  // With no save file the bytes stay empty and the time stays at its default, so two snapshots
  // without a save compare equal. A caller that needs a save must check that `bytes` is not empty.
  FileState SaveFile() {
    FileState s;
    std::ifstream in(dir / "data" / "playerData.dat", std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (fs::exists(dir / "data" / "playerData.dat"))
      s.written = fs::last_write_time(dir / "data" / "playerData.dat");
    // The iterator throws when the data directory is missing; the HeadlessRun constructor creates
    // it.
    for (const auto& e : fs::directory_iterator(dir / "data"))
      s.names.insert(e.path().filename().string());
    return s;
  }
};

// One run of two levels serves all the checks here: first the printed lines, then the trace, and
// last the saved index.
TEST_F(GameplayRun, TheAutopilotCompletesEveryFixtureLevelAndPrintsALineForEach) {
  const RunResult run = Vantor(On(VANTOR_GAMEPLAY_CONTENT, "--autoplay --levels 2"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_THAT(lines[0], ::testing::StartsWith("1: level 0 Level_1 completed in "));
  EXPECT_THAT(lines[1], ::testing::StartsWith("2: level 1 Level_2 completed in "));
  // The leading [1-9] rules out a count of zero: "12 rockets collected" matches and "0 rockets
  // collected" does not.
  EXPECT_THAT(lines[1], ::testing::MatchesRegex(".* s, [1-9][0-9]* rockets collected, [1-9][0-9]* "
                                                "obstacles destroyed"));

  // The gameplay events of the trace, each with what it carries.
  EXPECT_GE(Count(run, "rocketCollected"), 8);
  // Each collection and each launch changes the count.
  EXPECT_GE(Count(run, "stackedRocketCount"),
            Count(run, "rocketCollected") + Count(run, "rocketLaunched"));
  // Find gives the first match by default, so this is the first change of the count, and a first
  // collection brings it from 0 to 1.
  const auto* count = Find(run, "stackedRocketCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ((*count)["count"], 1);
  // The index counts from zero, so 1 asks for the second attackPhase event.
  const auto* phase = Find(run, "attackPhase", 1);
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ((*phase)["active"], true) << "the first is the level preparation's false";
  const auto* launched = Find(run, "rocketLaunched");
  ASSERT_NE(launched, nullptr);
  EXPECT_TRUE((*launched)["target"].is_number_integer());
  // Sets, because one type can be hit many times and the checks below ask just whether it
  // occurred.
  std::set<std::string> hit, destroyed;
  for (const auto& line : run.trace) {
    if (line["event"] == "rocketHit") hit.insert(line["type"]);
    if (line["event"] == "obstacleDestroyed") destroyed.insert(line["type"]);
  }
  // A container must show up as hit although it must not show up as destroyed, so the next check
  // cannot pass merely because no container was ever reached.
  EXPECT_TRUE(hit.count("Container") && hit.count("PhaseGate") && hit.count("Stone"));
  EXPECT_FALSE(destroyed.count("Container")) << "containers never report their end";
  EXPECT_TRUE(destroyed.count("BarrelTNT") && destroyed.count("PhaseGate"));
  const auto* explosion = Find(run, "explosion");
  ASSERT_NE(explosion, nullptr);
  // An explosion has a position in the world with three coordinates, while the touch below has a
  // screen position with two.
  EXPECT_EQ((*explosion)["position"].size(), 3u);
  const auto* touch = Find(run, "input");
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ((*touch)["kind"], "down");
  EXPECT_EQ((*touch)["pointer"], 0);
  EXPECT_EQ((*touch)["position"].size(), 2u);
  EXPECT_GT(Count(run, "input"), 50);
  EXPECT_EQ(Count(run, "playerFailed"), 0);

  // The dump reads the data directory the run has just written. The save began empty and two
  // levels were completed, so the level index under "10000" is 2.
  const RunResult dump = Vantor("save dump");
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  EXPECT_EQ(Json::parse(dump.out)["10000"], 2);
}

TEST_F(GameplayRun, AFingerThatNeverSteersLosesAndRetriesTheLevel) {
  // The number given to --levels counts levels played, not different ones: with 2, the same level
  // lost twice ends the run.
  const RunResult run =
      Vantor(On(VANTOR_GAMEPLAY_CONTENT, "--levels 2 --script " + TappingScript(120).string()));
  EXPECT_EQ(run.exitCode, 4) << run.output;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_THAT(lines[0], HasSubstr("level 0 Level_1 failed"));
  EXPECT_THAT(lines[1], HasSubstr("level 0 Level_1 failed")) << "a failed level is played again";
  EXPECT_EQ(Count(run, "playerFailed"), 2);
  // No drag may appear in the trace, which shows that the game itself made none out of the taps.
  for (const auto& line : run.trace)
    if (line["event"] == "input") {
      EXPECT_NE(line["kind"], "drag");
    }
  // A lost level does not raise the saved index, so it is still 0 after two attempts.
  EXPECT_EQ(Json::parse(Vantor("save dump").out)["10000"], 0);
}

TEST_F(GameplayRun, TheSameCommandTwiceWritesTheSameTrace) {
  // Reads the raw file instead of comparing run.trace, so a difference in key order or number
  // format counts as well.
  auto traceBytes = [this] {
    std::ifstream in(dir / "trace.jsonl", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string command = On(VANTOR_GAMEPLAY_CONTENT, "--autoplay --levels 2");
  const RunResult first = Vantor(command);
  // This must be read before the second run, which deletes and rewrites the same file.
  const std::string firstTrace = traceBytes();
  // Without an empty data directory the second run would continue at level index 2 and could not
  // give the same trace.
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "data");
  const RunResult second = Vantor(command);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  // Guards against a pass that compares two empty or very short traces.
  ASSERT_GT(first.trace.size(), 200u);
  // Generated timer ids (a random prefix and a date) are in it, and they repeat as well.
  int generatedIds = 0;
  // The id is looked up after the event has matched, since && stops early; lines of other events
  // need not have one.
  for (const auto& line : first.trace)
    generatedIds +=
        line["event"] == "timerCompleted" && line["id"] != "main_scene_loading_delay_timer" ? 1 : 0;
  EXPECT_GE(generatedIds, 2);
  EXPECT_EQ(firstTrace, traceBytes());
  EXPECT_EQ(first.out, second.out);
}

TEST_F(GameplayRun, ASeedIsANumber) {
  // The run is kept to one second, so a build that accepted the text as a seed would still end
  // soon and fail on its exit code.
  EXPECT_NE(Vantor(On(VANTOR_GAMEPLAY_CONTENT, "--seed many --seconds 1")).exitCode, 0);
  const RunResult seeded = Vantor(On(VANTOR_GAMEPLAY_CONTENT, "--seed 17 --autoplay --levels 1"));
  EXPECT_EQ(seeded.exitCode, 0) << seeded.output;
}

// Bad content and bad scripts stop the run with an error that says where, before any progress
// is made, and leave an earlier save file exactly as it was.
TEST_F(GameplayRun, BadInputStopsNamingWhereAndLeavesTheSaveFileAlone) {
  // Completing one level puts the save at index 1, so the runs below load Level_2. That is why the
  // cases spoil that scene and not Level_1.
  ASSERT_EQ(Vantor(On(VANTOR_GAMEPLAY_CONTENT, "--autoplay --levels 1")).exitCode, 0);
  const FileState saved = SaveFile();
  // An absent save would equal another absent save, and the comparison at the end of the loop
  // would prove nothing.
  ASSERT_FALSE(saved.bytes.empty());

  // One way to spoil a run. The function is called in the loop at the end, not while the table is
  // built, so the cases can share one copy directory in turn.
  struct Case {
    const char* name;
    std::function<std::string(GameplayRun&)> spoil;  // returns the run's arguments
    std::vector<std::string> said;
    int exitCode = 2;  // 1 where the scene itself cannot be loaded
  };
  // Spoils one object of Level_2 (the level the save is at) in a copy of the content.
  auto level2 = [](const char* object, std::function<void(Json&)> spoil) {
    return [object, spoil](GameplayRun& t) {
      const fs::path content = t.CopyOfGameplay();
      Json level = ReadJson(content / "scenes" / "Level_2.json");
      // The default "" lets objects without a name pass by instead of throwing.
      for (auto& o : level["objects"])
        if (o.value("name", "") == object) spoil(o);
      WriteJson(content / "scenes" / "Level_2.json", level);
      return t.On(content, "--autoplay --levels 1");
    };
  };
  // Replaces text in a file of a copy of the content, for what a JSON writer cannot write.
  auto edited = [](const char* file, std::string from, std::string to) {
    return [file, from, to](GameplayRun& t) {
      const fs::path content = t.CopyOfGameplay();
      std::ifstream in(content / file);
      std::string text(std::istreambuf_iterator<char>(in), {});
      const auto at = text.find(from);
      // The expectation reports fixture text that has changed, and the test after it keeps replace
      // from throwing on npos.
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
      std::ofstream(content / file, std::ios::trunc) << text;
      return t.On(content, "--autoplay --levels 1");
    };
  };
  // Sets one field of the object's first component, so the order of components in the fixture
  // matters.
  auto props = [](const char* key, Json value) {
    return [key, value](Json& o) { o["components"][0]["fields"][key] = value; };
  };
  // Replaces the control points and their modes together, so no modes of the fixture's own track
  // are left beside the new points.
  auto points = [](Json value) {
    return [value](Json& o) {
      o["components"][0]["fields"]["points"] = value;
      o["components"][0]["fields"]["modes"] = Json::array({"Free", "Free"});
    };
  };
  // The brackets balance, so the text is well-formed JSON and its depth is the one thing to object
  // to. A parser that recursed once per bracket could exhaust its stack here.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The expected words name the file and the object or field, so a general failure is not enough.
  // Indexes count from 0: the pair put in front of the ignored layer pairs is reported as
  // ignoredLayerPairs[0]. The number -1e999 goes in as text because it is beyond a double, whose
  // largest value is about 1.8e308.
  const std::vector<Case> cases = {
      {"a level without its track",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         // The save is at level 1: the second level is the one that runs.
         Json level = ReadJson(content / "scenes" / "Level_2.json");
         for (auto& o : level["objects"])
           if (o["name"] == "Level Properties") o["components"][0]["fields"].erase("spline");
         WriteJson(content / "scenes" / "Level_2.json", level);
         return t.On(content, "--autoplay --levels 1");
       },
       {"scenes/Level_2.json", "'spline'"}},
      {"a player without its obstacle collider",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         Json player = ReadJson(content / "templates" / "PlayerDefault.json");
         // The children are gathered into a new array without the collider, which avoids erasing
         // from an array while walking it.
         Json kept = Json::array();
         for (const auto& c : player["children"])
           if (c["name"] != "Obstacle Collider") kept.push_back(c);
         player["children"] = kept;
         WriteJson(content / "templates" / "PlayerDefault.json", player);
         return t.On(content, "--autoplay --levels 1");
       },
       {"templates/PlayerDefault.json", "VantorPlayerEntity", "layer 14", "'layer'"}},
      {"a player whose animator points nowhere",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         Json player = ReadJson(content / "templates" / "PlayerDefault.json");
         // The index 1 is the component's place in the template; moving components there would
         // spoil a different one.
         player["components"][1]["fields"]["animator"] = 99;
         WriteJson(content / "templates" / "PlayerDefault.json", player);
         return t.On(content, "--autoplay --levels 1");
       },
       {"templates/PlayerDefault.json", "'animator'"}},
      {"a script line with a text for a number",
       [](GameplayRun& t) {
         std::ofstream(t.Dir() / "bad.jsonl")
             << R"({"time": 0, "kind": "down", "pointer": 0, "x": 5, "y": 5})"
             << "\n"
             << R"({"time": 1, "kind": "drag", "pointer": 0, "x": "left", "y": 5})"
             << "\n";
         return t.On(VANTOR_GAMEPLAY_CONTENT,
                     "--levels 1 --script " + (t.Dir() / "bad.jsonl").string());
       },
       {"bad.jsonl: line 2: field 'x'"}},
      {"a second player placed in the level",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         Json level = ReadJson(content / "scenes" / "Level_2.json");
         // Two pairs that begin with strings make one JSON object here, not a nested array, so a
         // single object is appended to the level.
         level["objects"].push_back({{"template", "PlayerDefault"}, {"name", "Second"}});
         WriteJson(content / "scenes" / "Level_2.json", level);
         return t.On(content, "--autoplay --levels 1");
       },
       {"scenes/Level_2.json: object 'Second' is a second player"}},
      {"a track of one point", level2("Track", points(Json::array({{0, 0, 0}}))),
       {"scenes/Level_2.json: object 'Track'", "field 'points': 1 control points"}},
      {"a track of no length", level2("Track", points(Json::array({{0, 0, 0}, {0, 0, 0},
                                                                   {0, 0, 0}, {0, 0, 0}}))),
       {"scenes/Level_2.json: object 'Track'", "the track has no length to ride"}},
      {"a track too long to sample",
       level2("Track", points(Json::array({{0, 0, 0}, {0, 0, 1e30}, {0, 0, -1e30}, {0, 0, 1}}))),
       {"scenes/Level_2.json: object 'Track'", "curve too long to sample"}},
      {"a start past the end", level2("Level Properties", props("startingDistance", 1e30)),
       {"scenes/Level_2.json: level property 'startingDistance' is 1e+30"}},
      {"an end before the start", level2("Level Properties", props("distanceToEnd", 1e30)),
       {"scenes/Level_2.json: level property 'distanceToEnd' is 1e+30"}},
      {"a rider that never moves",
       edited("templates/PlayerDefault.json", "\"movementSpeed\": 8", "\"movementSpeed\": 0"),
       {"templates/PlayerDefault.json", "field 'settings.movementSettings.movementSpeed': must be "
                                        "more than 0, got 0"}},
      {"the main scene listed as a level",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         Json list = ReadJson(content / "settings" / "LevelScenes.json");
         // "Main" stands second, so the error has to point at names[1].
         list["fields"]["names"] = Json::array({"Level_1", "Main"});
         WriteJson(content / "settings" / "LevelScenes.json", list);
         return t.On(content, "--autoplay --levels 1");
       },
       {"settings/LevelScenes.json: field 'names[1]': 'Main' is the game's own scene"}},
      {"a physics layer out of range",
       edited("settings/Physics.json", "\"ignoredLayerPairs\": [",
              R"("ignoredLayerPairs": [{"layerA": 40, "layerB": 1}, )"),
       {"settings/Physics.json", "field 'ignoredLayerPairs[0].layerA': must be within 0..31"}},
      {"a number beyond any float", edited("settings/Physics.json", "-9.81", "-1e999"),
       {"settings/Physics.json: invalid JSON: number overflow"}},
      {"a field nested 200,000 deep",
       edited("scenes/Level_2.json", "\"distanceToEnd\": 5", "\"distanceToEnd\": " + deep),
       {"scenes/Level_2.json: line ", "nest deeper than 100 levels"},
       1},
      {"a camera rig without its settings",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         Json main = ReadJson(content / "scenes" / "Main.json");
         // The other three fields repeat the object's own id, 9001, so the null settings are the
         // one reference left unset.
         main["objects"].push_back(Json::parse(R"({"name": "Camera Rig", "id": 9001,
           "components": [{"type": "tarvo.Vantor.Gameplay.CameraTrackingSystem",
             "fields": {"settings": null, "mainCam": 9001, "xform": 9001,
                        "cameraRotationBase": 9001}}]})"));
         WriteJson(content / "scenes" / "Main.json", main);
         return t.On(content, "--autoplay --levels 1");
       },
       {"scenes/Main.json: object 'Camera Rig': component "
        "tarvo.Vantor.Gameplay.CameraTrackingSystem: field 'settings': must be set"},
       1},
      {"a level scene that is a FIFO",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         // The file must go first, because mkfifo fails when the path exists. Opening a FIFO that
         // has no writer blocks, so a game that opened it before checking its kind would hang the
         // test.
         fs::remove(content / "scenes" / "Level_2.json");
         EXPECT_EQ(::mkfifo((content / "scenes" / "Level_2.json").c_str(), 0600), 0);
         return t.On(content, "--autoplay --levels 1");
       },
       {"scenes/Level_2.json: cannot read", "it is a FIFO, not a regular file"},
       1},
      {"a level scene that is a directory",
       [](GameplayRun& t) {
         const fs::path content = t.CopyOfGameplay();
         // A directory cannot be created over an existing file, so the file is removed first.
         fs::remove(content / "scenes" / "Level_2.json");
         fs::create_directories(content / "scenes" / "Level_2.json");
         return t.On(content, "--autoplay --levels 1");
       },
       {"scenes/Level_2.json: cannot read", "it is a directory, not a regular file"},
       1},
      {"a script that is not there",
       [](GameplayRun& t) {
         // Nothing creates this file: the scratch directory is cleared when the fixture is built.
         return t.On(VANTOR_GAMEPLAY_CONTENT,
                     "--levels 1 --script " + (t.Dir() / "missing.jsonl").string());
       },
       {"missing.jsonl"}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message. The checks below are EXPECT and not ASSERT, so one
    // failing case does not hide the ones after it.
    SCOPED_TRACE(c.name);
    // The argument is evaluated first, so the content is spoiled before the game starts.
    const RunResult run = Vantor(c.spoil(*this));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Stopping"));
    for (const auto& words : c.said)
      EXPECT_THAT(run.output, HasSubstr(words));
    EXPECT_TRUE(Lines(run.out).empty()) << "no level was played: " << run.out;
    // Compared after each case, so the first one to touch the save is the one named. The cases
    // after it would fail here too, since the snapshot is not taken again.
    EXPECT_TRUE(SaveFile() == saved) << "the save file was touched";
  }
}

// The game's own content: the first four levels.
TEST_F(GameplayRun, TheAutopilotCompletesTheFirstFourLevelsOfTheGame) {
  // The fixture is fresh, so there is no save and play starts at level index 0.
  const RunResult run = Vantor(On(VANTOR_ASSETS, "--autoplay --levels 4"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // Indexes count from 0 and scene names from 1: index 0 is Level_1 and index 3 is Level_4.
  for (int i = 0; i < 4; ++i)
    EXPECT_THAT(
        lines[static_cast<std::size_t>(i)],
        HasSubstr("level " + std::to_string(i) + " Level_" + std::to_string(i + 1) + " completed"));
  EXPECT_EQ(Count(run, "playerFailed"), 0);
}

// Which level is lost is left open: the check accepts a failure at any of them, as long as the run
// ends with code 4.
TEST_F(GameplayRun, AFingerThatNeverSteersLosesALevelOfTheGame) {
  const RunResult run =
      Vantor(On(VANTOR_ASSETS, "--levels 4 --script " + TappingScript(600).string()));
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_THAT(run.out, HasSubstr(" failed in "));
}

// One swipe from x = -3e38 to +3e38 (no device's positions) and then only taps: those events
// are dropped, so the rider rides straight into the first stone, twice, and stays at level 0.
TEST_F(GameplayRun, ASwipeNoDeviceCanMakeDoesNotLetATappingFingerWin) {
  // This script is a file kept with the tests, not one written by TappingScript.
  const fs::path script = fs::path(VANTOR_ASSET_SCRIPTS) / "OverflowingSwipe.jsonl";
  const RunResult run = Vantor(On(VANTOR_ASSETS, "--levels 2 --script " + script.string()));
  EXPECT_EQ(run.exitCode, 4) << run.output;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // Both lines must name level 0, so the swipe has not carried the rider through the first level
  // on either attempt.
  for (const auto& line : lines)
    EXPECT_THAT(line, HasSubstr("level 0 Level_1 failed")) << run.out;
  for (const auto& line : run.trace)
    if (line["event"] == "input") {
      // The taps are at x = 540, so another value here would mean that a position from the swipe
      // got through.
      EXPECT_EQ(line["position"][0], 540.0) << line.dump();
    }
  const RunResult dump = Vantor("save dump");
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  // A missing key gives -1, so an index that was not saved cannot pass for level 0.
  EXPECT_EQ(Json::parse(dump.out).value("10000", -1), 0) << dump.out;
}

}  // namespace
}  // namespace vantor::testing
