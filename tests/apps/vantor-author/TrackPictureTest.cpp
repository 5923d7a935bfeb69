/*
 * The tests check how a scene's JSON becomes a list of placed things, and how that list and the
 * samples of a track become an SVG picture. The first test reads things from a scene, the next two
 * feed hand-made samples straight to the drawing, and the last goes through the command line, from
 * a scene file on disk to a picture file. The picture is judged as text, by its colours, labels
 * and the order of its pieces, so a colour changed in the drawing has to be changed here too.
 */
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/vantor-author/Author.h"
#include "apps/vantor-author/TrackPicture.h"
#include "platform/log/Log.h"

namespace vantor::author {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Six of the objects count: the finish is known by its name, the others by their template. The
// track, the finish's post and the particle effect must be left out.
TEST(TrackPicture, FindsWhatAScenePlacesByItsTemplatesAndTheFinishByName) {
  const Json scene = Json::parse(R"({"objects": [
    {"name": "Track", "id": 2},
    {"name": "Finish", "transform": {"position": [0, 0, 90]},
     "children": [{"name": "Post Left", "transform": {"position": [-3, 1.9, 0]}}]},
    {"name": "Obstacles", "transform": {"position": [10, 0, 0]}, "children": [
      {"template": "Obstacles/Stone", "name": "Stone 1", "transform": {"position": [1, 0, 20]}},
      {"template": "Obstacles/Tank", "name": "Tank 1",
       "transform": {"position": [0, 0, 40], "rotation": {"x": 0, "y": 1, "z": 0, "w": 0}}},
      {"template": "Obstacles/PhaseGate", "name": "Gate", "transform": {"rotation": [0, 90, 0]}},
      {"template": "Particles/RocketHit", "name": "Not placed on the track"}]},
    {"name": "Rockets", "children": [{"template": "Rocket", "name": "Rocket 1"}]},
    {"name": "Attack Zones", "children": [{"template": "PhaseChanger", "name": "Attack Zone 1 Enter"}]}
  ]})");
  const std::vector<PlacedThing> things = ReadPlacedThings(scene);
  // A wrong count stops the test here, as the loop below uses one index for both lists.
  ASSERT_EQ(things.size(), 6u);
  struct Expected {
    const char* kind;
    const char* name;
    glm::vec3 position;
    float heading;
  };
  // Stone 1 sits at (1, 0, 20) under a parent at (10, 0, 0), which gives (11, 0, 20). The tank's
  // quaternion with y = 1 and w = 0 is half a turn about up. The gate gives its turn as angles and
  // has no position, so it stays at its parent's.
  const Expected expected[] = {
      {"finish", "Finish", {0, 0, 90}, 0.0f},  {"stone", "Stone 1", {11, 0, 20}, 0.0f},
      {"tank", "Tank 1", {10, 0, 40}, 180.0f}, {"gate", "Gate", {10, 0, 0}, 90.0f},
      {"rocket", "Rocket 1", {0, 0, 0}, 0.0f}, {"zone", "Attack Zone 1 Enter", {0, 0, 0}, 0.0f}};
  for (std::size_t i = 0; i < things.size(); ++i) {
    SCOPED_TRACE(things[i].name);
    EXPECT_EQ(things[i].kind, expected[i].kind);
    EXPECT_EQ(things[i].name, expected[i].name);
    EXPECT_NEAR(glm::distance(things[i].position, expected[i].position), 0.0f, 1e-4f)
        << "a placed thing's position adds up its parents' positions";
    // Half a turn can come out as 180 or -180 degrees, so only the size is compared.
    EXPECT_NEAR(std::abs(things[i].heading), expected[i].heading, 1e-3f);
  }
}

// A track that runs north on the ground, turns and comes back west 8 m up over its own start.
std::vector<TrackSample> CrossingTrack() {
  std::vector<TrackSample> samples;
  float d = 0.0f;
  // The distance grows by the straight line from the last point: a ramp step of 2 m across and 0.8
  // m up adds about 2.15 m.
  auto add = [&](glm::vec3 p) {
    if (!samples.empty()) d += glm::distance(samples.back().point, p);
    samples.push_back({d, p});
  };
  for (int z = 0; z <= 40; z += 2)
    add({0.0f, 0.0f, static_cast<float>(z)});
  // The ramp rises 0.4 m per metre and reaches 8 m at x = 20.
  for (int x = 2; x <= 20; x += 2)
    add({static_cast<float>(x), 0.4f * x, 40.0f});
  for (int z = 38; z >= 20; z -= 2)
    add({20.0f, 8.0f, static_cast<float>(z)});
  // This leg passes over the first one at x = 0, z = 20.
  for (int x = 18; x >= -20; x -= 2)
    add({static_cast<float>(x), 8.0f, 20.0f});
  return samples;
}

TEST(TrackPicture, DrawsTheUpperRoadOfACrossingAfterTheLowerOne) {
  const std::vector<TrackSample> track = CrossingTrack();
  const std::string svg = TrackPictureSvg(track, {}, "Crossing", 2.6f);
  // Road pieces are coloured by height: the ground road darkest, the road 8 m up lightest.
  const std::size_t high = svg.find("stroke=\"#fbb0c0\"");
  // SVG paints later elements over earlier ones, so the last dark piece has to come before the
  // first light one.
  const std::size_t lastLow = svg.rfind("stroke=\"#c8628a\"");
  ASSERT_NE(high, std::string::npos);
  ASSERT_NE(lastLow, std::string::npos);
  EXPECT_LT(lastLow, high) << "the road 8 m up is drawn over the road below";
}

TEST(TrackPicture, ColoursAttackZonesMarksDistancesAndEscapesTheTitle) {
  // 121 samples one metre apart make a straight track of 120 m, so distances equal z.
  std::vector<TrackSample> straight;
  for (int z = 0; z <= 120; ++z)
    straight.push_back({static_cast<float>(z), {0.0f, 0.0f, static_cast<float>(z)}});
  const std::vector<PlacedThing> things = {{"zone", "Enter", {0, 0, 30}, 0.0f},
                                           {"zone", "Exit", {0, 0, 60}, 0.0f},
                                           {"stone", "Stone", {1, 0, 45}, 0.0f}};
  const std::string svg = TrackPictureSvg(straight, things, "Stones & <zones>", 2.6f);
  EXPECT_NE(svg.find("Stones &amp; &lt;zones&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("<zones>"), std::string::npos);
  std::size_t zonePieces = 0;
  // The pattern takes in the start of the next attribute, so only strokes in the zone colour
  // count, not other uses of it.
  for (std::size_t at = svg.find("#f08a5d\" stroke-width"); at != std::string::npos;
       at = svg.find("#f08a5d\" stroke-width", at + 1))
    ++zonePieces;
  EXPECT_EQ(zonePieces, 30u) << "one piece per metre between the two phase changers";
  EXPECT_NE(svg.find(">50 m<"), std::string::npos);
  EXPECT_NE(svg.find(">100 m<"), std::string::npos);
  // The track ends at 120 m, before a third mark.
  EXPECT_EQ(svg.find(">150 m<"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#868e96\""), std::string::npos) << "the stone";
}

TEST(TrackPicture, TheSvgCommandDrawsASceneTrackAndRefusesABadWidth) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  const fs::path dir = fs::temp_directory_path() / "vantor-author-track-picture";
  // A failed assertion returns before the cleanup at the end, so leftovers of an earlier run go
  // first.
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  // Four control points in line, 10 m apart, make a straight track of 30 m. The stream is a
  // temporary that closes at the end of the statement, so the file is complete before the command
  // reads it.
  std::ofstream(dir / "scenes" / "Level_9.json") << R"({"objects": [
    {"name": "Track", "id": 2, "components": [{"type": "tarvo.Vantor.Gameplay.BezierSpline",
      "fields": {"points": [[0, 0, 0], [0, 0, 10], [0, 0, 20], [0, 0, 30]], "modes": [0, 0], "loop": false}}]},
    {"name": "Obstacles", "children": [
      {"template": "Obstacles/Container", "name": "Container 1", "transform": {"position": [0, 0, 15]}}]}
  ]})";
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "vantor-author");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, which must not change from here until Main
    // returns.
    for (const auto& a : args)
      argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
    return std::make_pair(code, err.str());
  };
  const std::string target = (dir / "scenes" / "Level_9.json").string() + "#Track";
  const std::string picture = (dir / "Level_9.svg").string();
  const auto [code, err] = run({"svg", target, "--out", picture});
  ASSERT_EQ(code, 0) << err;
  std::ifstream in(picture);
  const std::string svg{std::istreambuf_iterator<char>(in), {}};
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find(">Level_9<"), std::string::npos) << "the file's name is the default title";
  EXPECT_NE(svg.find("fill=\"#f59f00\""), std::string::npos) << "the container";
  EXPECT_NE(svg.find("track 30 m"), std::string::npos);

  const auto [badCode, badErr] = run({"svg", target, "--out", picture, "--road-half-width", "0"});
  EXPECT_EQ(badCode, 2);
  EXPECT_NE(badErr.find("--road-half-width"), std::string::npos) << badErr;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantor::author
