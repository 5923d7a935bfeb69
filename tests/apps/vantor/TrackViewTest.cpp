/*
 * Holds a TrackView to the answers of the BezierSpline it is attached to. For each track in the
 * table the fixture builds a spline in its own engine and attaches a view, then compares point,
 * radial and tangent at sampled distances. It also goes the other way: a position made from a
 * distance and a shift must project back to both. A spline with no points must be refused by
 * Attach.
 */
#include "game/autoplay/TrackView.h"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/core/Engine.h"

namespace vantor::app {
namespace {

using tarvo::Vantor::Gameplay::BezierControlPointMode;
using tarvo::Vantor::Gameplay::BezierSpline;

struct TrackCase {
  const char* name;
  // GoogleTest finds this friend by argument-dependent lookup and shows the name for a failing
  // case instead of the raw bytes.
  friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
  std::vector<glm::vec3> points;
  glm::vec3 origin;
  float yawDegrees;
};

class TrackViewTest : public ::testing::TestWithParam<TrackCase> {
 protected:
  BezierSpline& Track() {
    const TrackCase& c = GetParam();
    auto& go = engine.CreateGameObject("Track");
    go.transform().SetPosition(c.origin);
    go.transform().SetRotation(glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0)));
    auto& spline = go.AddComponent<BezierSpline>();
    // Neighbouring cubic curves share an end point, so 4 points make 1 curve and 2 modes, and 7
    // points make 2 curves and 3 modes. The list must not be empty, as the unsigned subtraction
    // would wrap.
    const std::size_t modes = (c.points.size() - 1) / 3 + 1;
    spline.Load(c.points, std::vector<BezierControlPointMode>(modes), false);
    return spline;
  }
  platform::Engine engine;
};

// The view reads what the spline's own queries answer, and finds a point's distance and
// sideways offset back, on straight, diagonal, bending and climbing tracks.
TEST_P(TrackViewTest, ReadsTheRoadAsTheSplineAnswersIt) {
  BezierSpline& spline = Track();
  TrackView view;
  ASSERT_TRUE(view.Attach(spline)) << "a track no one queried yet is rendered first";
  EXPECT_FLOAT_EQ(view.length(), spline.Length());
  for (float d = 0.0f; d <= spline.Length(); d += spline.Length() / 13.0f) {
    SCOPED_TRACE(d);
    const TrackView::Frame f = view.At(d);
    const glm::vec3 p = spline.GetPointAtDistance(d), r = spline.GetStandardRadialAtDistance(d);
    EXPECT_NEAR(glm::distance(f.point, p), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(f.radial, r), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(f.tangent, glm::normalize(spline.GetTangentsAtDistance(d))), 1.0f, 1e-4f);
    for (const float shift : {-1.9f, -0.7f, 0.0f, 1.2f}) {
      // Where the rider with this shift is, as the movement places it.
      const glm::vec3 at = p + shift * r;
      // The guess is a metre past the true distance, so handing it back unchanged would miss the
      // 0.05 tolerance.
      const float found = view.Project(at, d + 1.0f, 3.0f);
      EXPECT_NEAR(found, d, 0.05f) << shift;
      EXPECT_NEAR(view.Lateral(at, found), shift, 0.02f) << shift;
      EXPECT_NEAR(view.Project(at, 0.0f, -1.0f), found, 0.05f) << "searched over the track";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackViewTest,
    ::testing::Values(
        TrackCase{"straight", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, {0, 0, 0}, 0.0f},
        TrackCase{"diagonal and moved",
                  {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}},
                  {5, 1, -3},
                  45.0f},
        TrackCase{
            "bending",
            {{0, 0, 0}, {0, 0, 15}, {5, 0, 20}, {20, 0, 20}, {35, 0, 20}, {40, 0, 30}, {40, 0, 45}},
            {0, 0, 0},
            0.0f},
        TrackCase{"climbing", {{0, 0, 0}, {0, 2, 10}, {0, 6, 20}, {0, 8, 30}}, {0, 0, 0}, 0.0f}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names take only letters, digits and underscores, so "diagonal and moved" becomes
      // "diagonal_and_moved".
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(TrackViewTest, ATrackWithoutCurvesIsNotARoad) {
  platform::Engine engine;
  auto& spline = engine.CreateGameObject("Track").AddComponent<BezierSpline>();
  spline.Load({}, {}, false);
  TrackView view;
  EXPECT_FALSE(view.Attach(spline));
  EXPECT_FALSE(view.attached());
}

}  // namespace
}  // namespace vantor::app
