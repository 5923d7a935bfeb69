/*
 * Runs the vantor-author command line inside the test process through Main and checks its exit
 * codes, its two output streams and the files it leaves on disk. Tests work in a temporary
 * directory of their own: a track is made with the new command or written as JSON text, changed by
 * further commands and read back with info, query, samples or the mesh reader. Results pass from
 * one command to the next through the file, so the order of the calls matters. The expected codes
 * follow one pattern: 2 for a bad argument or a refused edit, 1 for a file that cannot be opened,
 * is invalid or does not suit the command. One test starts the built program as a separate
 * process.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/vantor-author/Author.h"
#include "platform/log/Log.h"
#include "platform/render/Glb.h"

namespace vantor::author {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
  int code;
  std::string out, err;
};

// googletest constructs a new fixture for each test, so the constructor and destructor bracket a
// single test and no track file carries over to the next.
class VantorAuthorTest : public ::testing::Test {
 protected:
  // The directory is named after the running test, so different tests can run at the same time in
  // separate processes without touching each other's files.
  VantorAuthorTest()
      : dir_(fs::temp_directory_path() /
             (std::string("vantor-author-") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A run that was killed never reaches the destructor, so its leftovers go first; otherwise a
    // `new` would meet an existing file. A missing directory is no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    platform::log::SetConsoleLevel(platform::log::Level::Warning);
  }
  ~VantorAuthorTest() override { fs::remove_all(dir_); }

  // Takes the arguments without the program name and puts it in front, since Main gets them in the
  // usual argv form. The list is a copy, so the caller's case table stays as it was.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), "vantor-author");
    std::vector<const char*> argv;
    // The pointers refer into the strings of `args`, so `args` must not change or go away between
    // here and the end of Main.
    for (const auto& a : args)
      argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
  }
  // For commands that must succeed and print one JSON value. It returns a value, so it cannot use
  // ASSERT_EQ, which needs a void function; after a failed command the parse still runs and throws
  // when the output is not JSON, which also fails the test.
  Json RunJson(const std::vector<std::string>& args) {
    const Result r = Run(args);
    EXPECT_EQ(0, r.code) << r.err;
    return Json::parse(r.out);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Replaces an existing file and creates the folders on the way, so nested names such as
  // assets/scenes/Level_1.json work. The temporary stream closes at the end of its statement, so
  // the next command sees the whole text.
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << text;
  }

  fs::path dir_;
};

std::vector<float> Floats(const Json& array) {
  return array.get<std::vector<float>>();
}

TEST_F(VantorAuthorTest, DesignerBuildsAThreeCurveTrackAndItsMeshes) {
  const std::string track = Path("canyon.spline.json");
  // A new track has 4 control points and each add-curve appends 3: 4 + 3 + 3 = 10 points in 3
  // curves, which makes 9 the last index.
  ASSERT_EQ(0, Run({"new", track}).code);
  ASSERT_EQ(0, Run({"add-curve", track}).code);
  ASSERT_EQ(0, Run({"add-curve", track}).code);
  // Bend the last curve sideways and keep the middle joint smooth.
  ASSERT_EQ(0, Run({"set-point", track, "9", "20", "0", "6"}).code);
  ASSERT_EQ(0, Run({"set-point", track, "8", "16", "0", "2"}).code);
  ASSERT_EQ(0, Run({"set-mode", track, "6", "mirrored"}).code);

  const Json info = RunJson({"info", track});
  EXPECT_EQ(10, info["controlPoints"]);
  EXPECT_EQ(3, info["curves"]);
  EXPECT_EQ(false, info["loop"]);
  // The ends lie at (1, 0, 0) and (20, 0, 6), a straight distance of about 19.9, so no curve
  // between them can be shorter than the lower bound.
  const float length = info["length"];
  EXPECT_GT(length, 19.0f);
  EXPECT_LT(length, 30.0f);
  // The bound stands for roughly one sample per 0.01 of length, with 99 in place of 100 to leave
  // room for rounding.
  EXPECT_GT(info["samples"].get<int>(), static_cast<int>(length * 99));

  const Json start = RunJson({"query", track, "--distance", "0"});
  EXPECT_EQ((std::vector<float>{1, 0, 0}), Floats(start["point"]));
  EXPECT_EQ((std::vector<float>{1, 0, 0}), Floats(start["tangent"]));
  EXPECT_EQ((std::vector<float>{0, 1, 0}), Floats(start["normal"]));
  EXPECT_EQ((std::vector<float>{0, 0, 1}), Floats(start["radial"]));
  // A cubic Bezier starts with three times the step from its first point to its first handle; the
  // step here is (1, 0, 0), hence 3.
  EXPECT_EQ((std::vector<float>{3, 0, 0}), Floats(start["velocity"]));
  // A distance far past the end gives the last control point rather than an error.
  const Json end = RunJson({"query", track, "--distance", "1000", "--space", "local"});
  EXPECT_EQ((std::vector<float>{20, 0, 6}), Floats(end["point"]));

  struct MeshCase {
    std::vector<std::string> args;
    int submeshes;
  };
  const MeshCase cases[] = {
      {{"mesh", "road", track, "--out", Path("road.glb"), "--step-length", "0.5"}, 3},
      {{"mesh", "rail", track, "--out", Path("rail.glb"), "--assets", Path("assets")}, 1},
      {{"mesh", "collider", track, "--out", Path("collider.glb")}, 4},
      {{"mesh", "tube", track, "--out", Path("tube.glb"), "--radial-resolution", "8"}, 3}};
  // The mesh is read back from args[4], so each row must keep its output path directly after --out
  // in fifth place.
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Json printed = RunJson(c.args);
    const platform::Mesh mesh = platform::ReadGlb(c.args[4]);
    EXPECT_EQ(printed["vertices"].get<std::size_t>(), mesh.vertexCount());
    EXPECT_EQ(printed["indices"].get<std::size_t>(), mesh.indexCount());
    EXPECT_EQ(c.submeshes, printed["submeshes"]);
    EXPECT_EQ(c.submeshes, mesh.subMeshCount());
    EXPECT_GT(mesh.vertexCount(), 100u);
  }
  // The rail's meshes also went to the asset store, named after the track.
  EXPECT_EQ(platform::ReadGlb(Path("rail.glb")),
            platform::ReadGlb(dir_ / "assets" / "meshes" / "RailMeshes" / "canyon.glb"));
  EXPECT_TRUE(fs::exists(dir_ / "assets" / "meshes" / "RailColliders" / "canyon_Collider.glb"));
}

TEST_F(VantorAuthorTest, WrittenMeshesHoldUnitNormals) {
  // A joint raised 2 m with its handles: the track climbs and bends there, where the normals
  // between two track frames come out short.
  const std::string track = Path("climb.spline.json");
  ASSERT_EQ(0, Run({"new", track}).code);
  ASSERT_EQ(0, Run({"add-curve", track}).code);
  ASSERT_EQ(0, Run({"add-curve", track}).code);
  ASSERT_EQ(0, Run({"set-point", track, "9", "20", "0", "6"}).code);
  ASSERT_EQ(0, Run({"set-point", track, "3", "6", "2", "0"}).code);
  for (const char* kind : {"road", "tube", "rail", "collider"}) {
    SCOPED_TRACE(kind);
    const std::string out = Path(std::string(kind) + ".glb");
    ASSERT_EQ(0, Run({"mesh", kind, track, "--out", out, "--assets", Path("assets")}).code);
    const platform::Mesh mesh = platform::ReadGlb(out);
    // glTF's rule (the Khronos validator's ACCESSOR_VECTOR3_NON_UNIT): unit length within
    // about 0.005.
    int off = 0;
    // Counting the bad normals gives one message per mesh instead of one for every failing vertex.
    for (const glm::vec3& n : mesh.normals())
      if (std::abs(glm::length(n) - 1.0f) > 0.005f) ++off;
    EXPECT_EQ(0, off) << "of " << mesh.normals().size() << " normals";
  }
}

TEST_F(VantorAuthorTest, SamplesAreOneJsonObjectPerLine) {
  const std::string track = Path("short.spline.json");
  ASSERT_EQ(0, Run({"new", track}).code);
  const Json info = RunJson({"info", track});
  const Result r = Run({"samples", track, "--space", "local"});
  ASSERT_EQ(0, r.code);
  std::istringstream lines(r.out);
  std::string line;
  int count = 0;
  // Starts below zero so that a first sample at distance 0 passes the same check as the others.
  // Equal neighbouring distances are allowed too.
  float previous = -1.0f;
  while (std::getline(lines, line)) {
    const Json sample = Json::parse(line);
    const float d = sample["distance"];
    EXPECT_GE(d, previous);
    previous = d;
    for (const char* key : {"point", "tangent", "normal", "radial", "velocity"})
      EXPECT_EQ(3u, sample[key].size()) << key;
    ++count;
  }
  EXPECT_EQ(info["samples"].get<int>(), count);
  // The last sample sits exactly at the end of the default track, which is 3 long.
  EXPECT_EQ(3.0f, previous);
  // Nine significant digits are enough to read any float back to the same value; fewer could merge
  // neighbouring samples.
  EXPECT_NE(std::string::npos, r.out.find("\"distance\": 0.00999999046"));  // 9 digits
}

TEST_F(VantorAuthorTest, ErrorsNameTheFileAndBadIndicesExitWithTwo) {
  const std::string track = Path("t.spline.json");
  ASSERT_EQ(0, Run({"new", track}).code);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // The new track has indices 0 to 3. The two info rows name files that do not exist, yet differ
  // in code: a well-formed name that cannot be opened gives 1, while a name of the wrong form is
  // refused as an argument with 2.
  const Case cases[] = {
      {{"set-point", track, "4", "0", "0", "0"}, 2, "control point index 4 is outside 0..3"},
      {{"set-point", track, "-1", "0", "0", "0"}, 2, "outside 0..3"},
      {{"set-mode", track, "7", "free"}, 2, "index 7"},
      {{"set-mode", track, "1", "sideways"}, 2, "sideways"},
      {{"new", track}, 2, "already exists"},
      {{"info", Path("missing.spline.json")}, 1, "missing.spline.json: cannot open"},
      {{"info", Path("track.json")}, 2, "expected NAME.spline.json or SCENE.json#OBJECT"},
      {{"explode", track}, 2, ""},
      {{"mesh", "road", track, "--out", Path("r.glb"), "--step-length", "0"}, 2, "--step-length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Run(c.args);
    EXPECT_EQ(c.code, r.code);
    // An empty message is found in any text, so the row for the unknown command checks the exit
    // code alone.
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  }
  // Nothing of that changed the file.
  EXPECT_EQ((std::vector<float>{4, 0, 0}),
            Floats(RunJson({"query", track, "--distance", "9"})["point"]));
}

// Reads in binary mode so that a comparison covers the exact bytes. A file that cannot be opened
// gives an empty string, which then fails the comparison with the expected text.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(VantorAuthorTest, EditsTheReaderWouldRefuseWriteNothing) {
  // Two short curves near the +x edge of the coordinate range, the last one heading +x.
  const std::string edge =
      R"({"points": [[99900,0,0],[99930,0,0],[99960,0,0],[99990,0,0],[99980,0,0],[99790,0,0],)"
      R"([99995,0,0]], "modes": ["Mirrored","Free","Mirrored"]})";
  struct Case {
    std::vector<std::string> args;  // the track's path goes in at 1
    int code;
    std::string message;
  };
  // The first row moves joint 0 by 75, which carries handle 1 from 99930 to 100005, past the limit
  // of 100000. In the second, points 2 to 4 all leave the range and the lowest index is the one
  // named. 1e39 is too large for a float and so counts as inf. The last row sets a joint to
  // exactly 100000 and is accepted: the limit itself belongs to the range.
  const Case cases[] = {
      // A joint moved within the range takes its handle 1 beyond it.
      {{"set-point", "", "0", "99975", "0", "0"},
       2,
       "edge.spline.json (nothing written): points[1]: coordinates beyond ±100000"},
      {{"set-point", "", "3", "200000", "0", "0"},
       2,
       "(nothing written): points[2]: coordinates beyond"},
      {{"set-point", "", "2", "nan", "0", "0"}, 2, "x must be a finite number, got nan"},
      {{"set-point", "", "2", "0", "inf", "0"}, 2, "y must be a finite number, got inf"},
      {{"set-point", "", "2", "0", "0", "1e39"}, 2, "z must be a finite number, got inf"},
      // Within the range, but a curve of 200 km.
      {{"set-point", "", "0", "-99990", "0", "0"}, 2, "(nothing written): the track is too long"},
      // The new curve runs on along +x past the edge.
      {{"add-curve", ""}, 2, "(nothing written): points[7]: coordinates beyond"},
      // Mirroring handle 2 through joint 3 puts handle 4 at 100020.
      {{"set-mode", "", "3", "mirrored"}, 2, "(nothing written): points[4]: coordinates beyond"},
      // The seam mirrors handle 5 through joint 0: handle 1 at 100010.
      {{"loop", "", "on"}, 2, "(nothing written): points[1]: coordinates beyond"},
      {{"reverse", ""}, 0, ""},
      {{"set-point", "", "5", "99800", "0", "0"}, 0, ""},
      {{"set-point", "", "3", "100000", "0", "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    // Written afresh for each case, since the accepted edits at the end of the table change the
    // file.
    Write("edge.spline.json", edge);
    const std::string track = Path("edge.spline.json");
    std::vector<std::string> args = c.args;
    args[1] = track;
    const Result r = Run(args);
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    if (c.code != 0) {
      // Compares bytes, not parsed JSON, so even a rewrite with the same values in another format
      // would fail.
      EXPECT_EQ(edge, Slurp(track));
    }
    // Whatever was written reads back.
    EXPECT_EQ(0, Run({"info", track}).code);
    // No temporary file may stay beside the track, whether the edit was accepted or refused.
    EXPECT_FALSE(fs::exists(track + ".tmp"));
  }
}

TEST_F(VantorAuthorTest, GeneratorSettingsThatMakeNoMeshAreRefusedByName) {
  const std::string track = Path("g.spline.json");
  ASSERT_EQ(0, Run({"new", track}).code);
  struct Case {
    std::string kind, option, value;
    bool accepted = false;
  };
  // The accepted rows mark where a limit differs from its neighbours: the angle allowance may be 0
  // but not negative, and the vertical offset may be negative but must be finite.
  const Case cases[] = {
      {"tube", "--uv-tile-distance", "0"},
      {"tube", "--uv-tile-distance", "nan"},
      {"tube", "--length-resolution", "inf"},
      {"tube", "--radius-x", "-0.4"},
      {"tube", "--radius-y", "0"},
      {"tube", "--radial-resolution", "2"},
      {"tube", "--binormal-up-angle-allowance", "-5"},
      {"tube", "--binormal-up-angle-allowance", "nan"},
      {"tube", "--binormal-up-angle-allowance", "0", true},
      {"rail", "--uv-tile-distance", "-1"},
      {"rail", "--rail-width", "0"},
      {"rail", "--collider-height", "nan"},
      {"rail", "--collider-step-length", "-0.3"},
      {"road", "--step-length", "inf"},
      {"road", "--width", "-2"},
      {"road", "--height", "nan"},
      {"road", "--uv-step-super-steps", "0"},
      {"collider", "--box-width", "0"},
      {"collider", "--collider-step-length", "0"},
      {"collider", "--vertical-offset", "inf"},
      {"collider", "--vertical-offset", "-0.2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.option + " " + c.value);
    const std::string out = Path(c.kind + ".glb");
    // Cases of one kind share an output path, so a mesh from an earlier accepted row would
    // otherwise look like output of a refused one.
    fs::remove(out);
    const Result r =
        Run({"mesh", c.kind, track, "--out", out, c.option, c.value, "--assets", Path("assets")});
    if (c.accepted) {
      EXPECT_EQ(0, r.code) << r.err;
      EXPECT_TRUE(fs::exists(out));
      continue;
    }
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.option + " must ")) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  // This holds because the accepted rows are a tube and a collider. A rail also writes to the
  // asset folder, so adding an accepted rail row would break this check.
  EXPECT_FALSE(fs::exists(dir_ / "assets"));
}

TEST_F(VantorAuthorTest, ATrackShorterThanOneRingSpacingGetsNoTubeOrRail) {
  // The track is 0.3 long. At --length-resolution 2 it is refused as too short, and at 4 the same
  // track gets a tube, so the limit depends on the setting as well as on the track.
  const std::string track = Path("stub.spline.json");
  Write("stub.spline.json",
        R"({"points": [[0,0,0],[0,0,0.1],[0,0,0.2],[0,0,0.3]], "modes": ["Free","Free"]})");
  for (const char* kind : {"tube", "rail"}) {
    SCOPED_TRACE(kind);
    const Result r = Run({"mesh", kind, track, "--out", Path("stub.glb"), "--assets",
                          Path("assets"), "--length-resolution", "2"});
    // The code is 1, not 2: each argument is valid by itself, but this track cannot be built with
    // it.
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("too short for a " + std::string(kind))) << r.err;
    EXPECT_FALSE(fs::exists(Path("stub.glb")));
  }
  EXPECT_FALSE(fs::exists(dir_ / "assets"));
  EXPECT_EQ(
      0, Run({"mesh", "tube", track, "--out", Path("stub.glb"), "--length-resolution", "4"}).code);
}

TEST_F(VantorAuthorTest, BrokenFilesAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each row breaks one rule of the format. Points come as 4, 7, 10 and so on, with one mode per
  // joint, so 4 points need 2 modes. In the 9e4 row all coordinates are within ±100000, which
  // leaves the length as the reason for refusal.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"points": [[0,0,0],[1,0,0],[2,0,0]], "modes": ["Free","Free"]})", "3 control points"},
      {R"({"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], "modes": ["Free"]})", "modes"},
      {R"({"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,"x"]], "modes": ["Free","Free"]})", "points[3]"},
      {R"({"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], "modes": ["Free","Wobbly"]})", "modes[1]"},
      {R"({"points": [[0,0,0],[9e4,0,0],[-9e4,0,0],[9e4,0,0]], "modes": ["Free","Free"]})",
       "too long"},
      {R"({"points": [[0,0,0],[1e6,0,0],[2,0,0],[3,0,0]], "modes": ["Free","Free"]})",
       "coordinates beyond"},
      {R"({"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], "modes": ["Free","Free"], "x": 1})",
       "unknown field 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("bad.spline.json", c.text);
    const Result r = Run({"info", Path("bad.spline.json")});
    // A file that is already invalid gives 1, while an edit that would make a track too long or
    // move it out of range gives 2.
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("bad.spline.json: ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  }
}

TEST_F(VantorAuthorTest, SceneEditsTouchOnlyTheSplineFields) {
  const std::string scene = R"({
  "objects": [
    {"name": "Lights", "components": [{"type": "platform.Light", "fields": {"intensity": 0.7}}]},
    {"name": "Level", "transform": {"position": [10, 0, 0], "rotation": [0, 90, 0]},
     "children": [
       {"name": "Track", "id": 4, "transform": {"position": [0, 2, 0]},
        "components": [
          {"type": "tarvo.Vantor.Gameplay.BezierSpline", "id": 5,
           "fields": {"points": [[0, 0, 0], [0, 0, 1], [0, 0, 2], [0, 0, 3]],
                      "modes": ["Free", "Free"], "loop": false}},
          {"type": "tarvo.Vantor.Gameplay.SplineMeshGenerator", "fields": {"width": 2.5}}]}]}
  ]
})";
  Write("assets/scenes/Level_1.json", scene);
  // An object in a scene is addressed by the file, a '#', and the object names from the root down,
  // joined with '/'.
  const std::string target = Path("assets/scenes/Level_1.json") + "#Level/Track";
  // Parent turned 90 degrees about up: local +z runs along world +x.
  const Json end = RunJson({"query", target, "--distance", "100"});
  // The local end (0, 0, 3) turns to (3, 0, 0), then the offsets (0, 2, 0) and (10, 0, 0) give
  // (13, 2, 0). The tolerance absorbs the rounding of the rotation.
  const auto p = Floats(end["point"]);
  EXPECT_NEAR(13.0f, p[0], 1e-4f);
  EXPECT_NEAR(2.0f, p[1], 1e-4f);
  EXPECT_NEAR(0.0f, p[2], 1e-4f);

  ASSERT_EQ(0, Run({"set-point", target, "3", "13", "2", "1", "--world"}).code);
  ASSERT_EQ(0, Run({"add-curve", target}).code);
  const Json local = RunJson({"query", target, "--distance", "0", "--space", "local"});
  EXPECT_EQ((std::vector<float>{0, 0, 0}), Floats(local["point"]));

  std::ifstream in(dir_ / "assets" / "scenes" / "Level_1.json");
  Json after = Json::parse(in);
  Json before = Json::parse(scene);
  auto& fields = after["objects"][1]["children"][0]["components"][0]["fields"];
  ASSERT_EQ(7u, fields["points"].size());
  // Without the offset (10, 2, 0) the world point is (3, 0, 1). After the turn local +z lies along
  // world +x and local +x along world -z, which gives the values below.
  const auto moved = Floats(fields["points"][3]);
  EXPECT_NEAR(-1.0f, moved[0], 1e-4f);  // world (13, 2, 1) is local (-1, 0, 3)
  EXPECT_NEAR(0.0f, moved[1], 1e-4f);
  EXPECT_NEAR(3.0f, moved[2], 1e-4f);
  EXPECT_EQ(3u, fields["modes"].size());
  // `fields` is a reference into `after`, so this assignment does not rebind it: it puts the
  // original spline fields back into the edited document. If the two documents are then equal, the
  // edits touched nothing else. Both are parsed, so spacing and key order do not count.
  fields = before["objects"][1]["children"][0]["components"][0]["fields"];
  EXPECT_EQ(before, after);

  const Result noSpline = Run({"info", Path("assets/scenes/Level_1.json") + "#Lights"});
  EXPECT_EQ(1, noSpline.code);
  EXPECT_NE(std::string::npos, noSpline.err.find("#Lights: the object has no BezierSpline"));
  EXPECT_EQ(1, Run({"info", Path("assets/scenes/Level_1.json") + "#Level/Nope"}).code);

  // A rail of a scene's track goes to that scene's asset folder by default.
  ASSERT_EQ(0, Run({"mesh", "rail", target, "--out", Path("rail.glb")}).code);
  // The scene lies in assets/scenes, so the store is the assets folder above it, and the file
  // takes the name of the object, not of the scene.
  EXPECT_TRUE(fs::exists(dir_ / "assets" / "meshes" / "RailMeshes" / "Track.glb"));
}

TEST_F(VantorAuthorTest, NewInASceneAddsTheDefaultSpline) {
  Write("scene.json", R"({"objects": [{"name": "Track", "components": []}]})");
  const std::string target = Path("scene.json") + "#Track";
  ASSERT_EQ(0, Run({"new", target}).code);
  // The object now has a spline, so a second `new` is refused until --force allows replacing it.
  EXPECT_EQ(2, Run({"new", target}).code);
  ASSERT_EQ(0, Run({"new", target, "--force"}).code);
  const Json info = RunJson({"info", target});
  EXPECT_EQ(4, info["controlPoints"]);
  EXPECT_EQ(3.0f, info["length"].get<float>());
  ASSERT_EQ(0, Run({"loop", target, "on"}).code);
  EXPECT_EQ(true, RunJson({"info", target})["loop"]);
  // With the loop on, the track ends where it starts, so the reversed track still begins at (1, 0,
  // 0). An open default track would begin at its other end, (4, 0, 0).
  ASSERT_EQ(0, Run({"reverse", target}).code);
  EXPECT_EQ((std::vector<float>{1, 0, 0}),
            Floats(RunJson({"query", target, "--distance", "0"})["point"]));
}

TEST_F(VantorAuthorTest, TheProgramExitsWithTwoOnABadIndex) {
  // The other tests call Main directly; this one needs the built executable, to see that the
  // process hands the code on to the shell. The paths are quoted in the commands because they may
  // contain spaces.
  const std::string tool = std::string(VANTOR_BINARY_DIR) + "/apps/vantor-author/vantor-author";
  const std::string track = Path("p.spline.json");
  ASSERT_EQ(0, std::system(("\"" + tool + "\" new \"" + track + "\" 2>/dev/null").c_str()));
  const int status =
      std::system(("\"" + tool + "\" set-point \"" + track + "\" 12 0 0 0 2>/dev/null").c_str());
  // std::system returns a wait status here, not the exit code. WEXITSTATUS has a meaning only
  // after WIFEXITED has confirmed a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(2, WEXITSTATUS(status));
}

TEST_F(VantorAuthorTest, LevelBuildWritesTheSceneAndMeshesThatItsCheckThenFindsCurrent) {
  Write("levels/Level_T.json", R"({"scene": "Level_T", "track": {"waypoints": [[0, 0, 0],
      [0, 0, 40], [10, 2, 70]]}, "objects": [{"kind": "stone", "at": 20}]})");
  const std::string assets = Path("assets");
  Result r = Run({"level", "build", Path("levels/Level_T.json"), "--assets", assets});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_NE(r.out.find("Level_T: track"), std::string::npos) << r.out;
  for (const char* file :
       {"scenes/Level_T.json", "meshes/Level_T/Road.glb", "meshes/Level_T/Road_Collider.glb"})
    EXPECT_TRUE(fs::is_regular_file(dir_ / "assets" / file)) << file;

  // The check passes only if building the same description again gives the same result, so
  // anything that varies between runs would show up here.
  r = Run({"level", "build", Path("levels/Level_T.json"), "--assets", assets, "--check"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.out, "1 level scenes match their descriptions\n");

  // A scene edited by hand is reported, and --check writes nothing.
  Write("assets/scenes/Level_T.json", "{}\n");
  r = Run({"level", "build", Path("levels/Level_T.json"), "--assets", assets, "--check"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(r.err.find("scenes/Level_T.json is not what its description builds"), std::string::npos)
      << r.err;
  // The edited text must still be there: a check that repaired the scene would hide the difference
  // it reports.
  std::ifstream in(dir_ / "assets/scenes/Level_T.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}\n");
}

TEST_F(VantorAuthorTest, LevelBuildOfABadDescriptionWritesNothing) {
  Write("levels/Good.json", R"({"scene": "Good", "track": {"waypoints": [[0, 0, 0], [0, 0, 40]]},
      "objects": []})");
  Write("levels/Bad.json", R"({"scene": "Bad", "track": {"waypoints": [[0, 0, 0], [0, 0, 40]]},
      "objects": [{"kind": "rocket", "at": 90}]})");
  // The good description comes first on purpose of the check below: had it been built before the
  // bad one was examined, the assets folder would exist. The bad track is 40 long, so an object at
  // 90 lies past its end.
  const Result r = Run({"level", "build", Path("levels/Good.json"), Path("levels/Bad.json"),
                        "--assets", Path("assets")});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(r.err.find("Bad.json: objects[0]: distance 90 lies outside the track"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "assets"));
}

}  // namespace
}  // namespace vantor::author
