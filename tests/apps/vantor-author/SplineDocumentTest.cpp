/*
 * Checks that the sample estimate for a track is an upper bound on what a rendered spline holds,
 * and that the reader refuses tracks whose estimate passes the limit. Helpers build control
 * points, a start followed by three per curve, and write them as JSON. The tests then set
 * EstimatedSamples against worked counts, against a live BezierSpline and against what
 * ParseSplineFile accepts.
 */
#include "apps/vantor-author/SplineDocument.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace vantor::author {
namespace {

using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;

// A winding, gently rolling track of `curves` curves, each 10 units long along z.
std::vector<glm::vec3> WindingTrack(int curves) {
  std::vector<glm::vec3> points{glm::vec3(0.0f)};
  glm::vec3 at(0.0f);
  for (int c = 0; c < curves; ++c) {
    const float side = c % 2 == 0 ? 2.0f : -2.0f;
    // The rises 0.4, -0.2 and -0.2 cancel over three curves, so the track rolls without climbing
    // however long it gets.
    const float rise = c % 3 == 0 ? 0.4f : -0.2f;
    points.push_back(at + glm::vec3(side, rise * 0.3f, 3.3f));
    points.push_back(at + glm::vec3(side, rise * 0.6f, 6.6f));
    at += glm::vec3(0.0f, rise, 10.0f);
    points.push_back(at);
  }
  return points;
}

// Writes one mode per curve end, so 7 points, two curves, give 3 modes. Needs at least one point,
// since size() - 1 would wrap on an empty list.
std::string SplineFile(const std::vector<glm::vec3>& points) {
  std::ostringstream text;
  text << R"({"points": [)";
  for (std::size_t i = 0; i < points.size(); ++i)
    text << (i ? "," : "") << "[" << points[i].x << "," << points[i].y << "," << points[i].z << "]";
  text << R"(], "modes": [)";
  for (std::size_t i = 0; i < (points.size() - 1) / 3 + 1; ++i)
    text << (i ? "," : "") << R"("Free")";
  text << "]}";
  return text.str();
}

// Inner points at the thirds make the curve run evenly, with a true length of `length`.
std::vector<glm::vec3> Straight(float length) {
  return {{0, 0, 0}, {0, 0, length / 3}, {0, 0, 2 * length / 3}, {0, 0, length}};
}

TEST(SplineDocumentTest, EstimatedSamplesCountEveryCurvesFineSteps) {
  // The default spline: estimate 4.5, 450 fine steps, plus its own sample and the start.
  EXPECT_EQ(452.0, EstimatedSamples({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
  // A curve of no length still costs its own entry.
  EXPECT_EQ(2.0, EstimatedSamples({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}));
  // Two curves of 450 steps and one entry each, with the start counted once: 903.
  EXPECT_EQ(1.0 + 2 * 451.0,
            EstimatedSamples(
                {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}));
}

TEST(SplineDocumentTest, ARenderKeepsWithinTheEstimatedSamples) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  for (const auto& points : {WindingTrack(30), Straight(25.0f)}) {
    platform::Engine engine;
    auto& scene = engine.sceneManager().CreateScene("Test");
    auto& spline = engine.CreateGameObject("Track", &scene).AddComponent<BezierSpline>();
    spline.Load(points,
                std::vector<BezierControlPointMode>((points.size() - 1) / 3 + 1,
                                                    BezierControlPointMode::Free),
                false);
    spline.UpdateSpline();
    // Shows that the spline was really built; an empty one would meet the bound below without
    // testing anything. The shorter track is 25 long.
    EXPECT_GT(spline.Length(), 24.0f);
    EXPECT_LE(static_cast<double>(spline.RenderedDistances().size()), EstimatedSamples(points));
  }
}

TEST(SplineDocumentTest, TheReaderAllowsALevelsTrackAndNoMore) {
  struct Case {
    const char* what;
    std::vector<glm::vec3> points;
    bool accepted;
  };
  // At the first test's rate, a straight curve counts 1.5 times its length in the estimate, with
  // 100 steps per unit. So 6600 gives 990,002 samples, just under the limit of 1,000,000, and 7000
  // gives 1,050,002. The last case is 10,000 long and is named after its estimate of 15,000.
  const Case cases[] = {
      {"a winding 5 km level", WindingTrack(500), true},
      {"a straight 6.6 km", Straight(6600.0f), true},
      {"a straight 7 km", Straight(7000.0f), false},
      {"a 15 km curve", Straight(10000.0f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = SplineFile(c.points);
    if (c.accepted) {
      EXPECT_LE(EstimatedSamples(c.points), static_cast<double>(SplineLimits::kLevelTrackSamples));
      EXPECT_EQ(c.points.size(), ParseSplineFile(file, "t.spline.json").points.size());
      continue;
    }
    // A plain try block rather than EXPECT_THROW, because the exit code and the message are
    // checked too.
    try {
      ParseSplineFile(file, "t.spline.json");
      ADD_FAILURE() << "accepted";
    } catch (const AuthorError& e) {
      EXPECT_EQ(1, e.exitCode());
      EXPECT_NE(std::string::npos,
                std::string(e.what()).find("t.spline.json: the track is too long: "))
          << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find("at most 1000000")) << e.what();
    }
  }
}

TEST(SplineDocumentTest, ManyShortCurvesCountAgainstTheSameBound) {
  SplineLimits limits;
  limits.maxSamples = 100;
  // 99 curves of no length: 1 + 99 entries.
  std::vector<glm::vec3> points(3 * 99 + 1, glm::vec3(1, 2, 3));
  // 298 points make 297 / 3 + 1 = 100 modes. The estimate is also 100, so this passes exactly at
  // the limit.
  EXPECT_EQ(100u, ParseSplineFile(SplineFile(points), "s.spline.json", limits).modes.size());
  // Three more points add one curve and bring the estimate to 101, the first value refused.
  points.insert(points.end(), 3, glm::vec3(1, 2, 3));
  EXPECT_THROW(ParseSplineFile(SplineFile(points), "s.spline.json", limits), AuthorError);
}

}  // namespace
}  // namespace vantor::author
