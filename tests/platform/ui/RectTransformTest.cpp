/*
 * Checks the chain from screen size to element position. A scaler turns the screen's pixels into a
 * scale factor; the canvas is the screen divided by that factor, and each rect is resolved from
 * its parent's rect, its anchors, its pivot, its position and its size. Rects are in canvas units,
 * screen rects are the same multiplied by the scale, and the point conversion goes the other way.
 * Fields are set first and UpdateLayout runs afterwards, since that call resolves the rects. The
 * last test covers the order in which canvases draw.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

using testing::UiWorld;

// Called from loops, where a failure would point at the same lines here for every case; `what`
// tells which case it was.
void ExpectRect(const Rect& expected, const Rect& actual, const std::string& what) {
  EXPECT_NEAR(expected.position.x, actual.position.x, 1e-3f) << what;
  EXPECT_NEAR(expected.position.y, actual.position.y, 1e-3f) << what;
  EXPECT_NEAR(expected.size.x, actual.size.x, 1e-3f) << what;
  EXPECT_NEAR(expected.size.y, actual.size.y, 1e-3f) << what;
}

TEST(CanvasScalerTest, ScaleFollowsTheMatchedAxisOfTheReference) {
  struct Case {
    const char* what;
    glm::vec2 screen;
    // 0 follows the width and 1 the height, so 1080 × 2400 gives 1080 / 1080 = 1 or 2400 / 1920 =
    // 1.25. At 0.5 in landscape the axis scales 1.778 and 0.5625 multiply to 1, and so does their
    // geometric mean.
    float match;
    float scale;
  };
  // Reference 1080 × 1920.
  const std::vector<Case> cases = {
      {"portrait phone, width", {1080, 1920}, 0.0f, 1.0f},
      {"portrait phone, height", {1080, 1920}, 1.0f, 1.0f},
      {"half-size portrait, width", {540, 960}, 0.0f, 0.5f},
      {"wider portrait, width", {1440, 2560}, 0.0f, 1440.0f / 1080.0f},
      {"tall narrow phone, width", {1080, 2400}, 0.0f, 1.0f},
      {"tall narrow phone, height", {1080, 2400}, 1.0f, 1.25f},
      {"landscape, width", {1920, 1080}, 0.0f, 1920.0f / 1080.0f},
      {"landscape, height", {1920, 1080}, 1.0f, 1080.0f / 1920.0f},
      // Halfway in log space: the geometric mean of the two axis scales.
      {"landscape, half", {1920, 1080}, 0.5f, 1.0f},
      {"match above 1 is clamped", {1920, 1080}, 3.0f, 1080.0f / 1920.0f},
  };
  for (const auto& c : cases) {
    // No reference resolution is set, so these cases also pin the scaler's default of 1080 × 1920.
    CanvasScaler scaler;
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(c.scale, scaler.ScaleFactorFor(c.screen), 1e-4f) << c.what;
  }
}

TEST(CanvasScalerTest, ConstantPixelSizeAndBadReferencesGiveAUsableScale) {
  CanvasScaler scaler;
  scaler.uiScaleMode = ScaleMode::ConstantPixelSize;
  scaler.scaleFactor = 2.0f;
  EXPECT_FLOAT_EQ(2.0f, scaler.ScaleFactorFor({1080, 1920}));
  // The canvas size is the screen divided by the scale, so a factor of 0 can't be used and 1 takes
  // its place.
  scaler.scaleFactor = 0.0f;
  EXPECT_FLOAT_EQ(1.0f, scaler.ScaleFactorFor({1080, 1920}));
  scaler.uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // One zero axis is enough to make the reference unusable; the scale falls back to 1 here as
  // well.
  scaler.referenceResolution = {0.0f, 1920.0f};
  EXPECT_FLOAT_EQ(1.0f, scaler.ScaleFactorFor({1080, 1920}));
}

struct RectCase {
  const char* what;
  glm::vec2 screen;
  float match;
  // Anchors are fractions of the parent's rect. The size is the span between them plus sizeDelta,
  // and the pivot point is placed anchoredPosition away from the anchor. For the rect hanging from
  // the top, the pivot is at y 1920 - 40 = 1880 and the lower edge at 1880 - 75 = 1805; x is 540 -
  // 200 = 340. For the stretched one, the width is 1080 - 20 = 1060.
  glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;  // canvas units
};

TEST(RectTransformTest, RectsFollowAnchorsPivotAndTheCanvasScale) {
  const std::vector<RectCase> cases = {
      {"centred fixed size, portrait",
       {1080, 1920},
       0,
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {200, 100},
       {{440, 910}, {200, 100}}},
      {"stretched with a 10 inset",
       {1080, 1920},
       0,
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -20},
       {{10, 10}, {1060, 1900}}},
      {"hangs from the top centre, pivot at its top",
       {1080, 1920},
       0,
       {0.5f, 1},
       {0.5f, 1},
       {0.5f, 1},
       {0, -40},
       {400, 75},
       {{340, 1805}, {400, 75}}},
      {"lower-left corner, pivot lower-left",
       {1080, 1920},
       0,
       {0, 0},
       {0, 0},
       {0, 0},
       {30, 50},
       {100, 60},
       {{30, 50}, {100, 60}}},
      {"upper-right corner, pivot upper-right",
       {1080, 1920},
       0,
       {1, 1},
       {1, 1},
       {1, 1},
       {-30, -50},
       {100, 60},
       {{950, 1810}, {100, 60}}},
      {"bottom strip, full width",
       {1080, 1920},
       0,
       {0, 0},
       {1, 0},
       {0.5f, 0},
       {0, 0},
       {0, 300},
       {{0, 0}, {1080, 300}}},
      // Half-size screen matched on width: the canvas stays 1080 units wide.
      {"half-size screen keeps the reference width",
       {540, 960},
       0,
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {200, 100},
       {{440, 910}, {200, 100}}},
      // Landscape matched on width: 1920 × 1080 pixels is 1080 × 607.5 units.
      {"landscape matched on width",
       {1920, 1080},
       0,
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {200, 100},
       {{440, 253.75f}, {200, 100}}},
      // Landscape matched on height: 1920 × 1080 pixels is 3413.3 × 1920 units.
      {"landscape matched on height, stretched",
       {1920, 1080},
       1,
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       {{0, 0}, {1920.0f * 1920.0f / 1080.0f, 1920}}},
      {"landscape matched on height, right edge",
       {1920, 1080},
       1,
       {1, 0.5f},
       {1, 0.5f},
       {1, 0.5f},
       {0, 0},
       {100, 100},
       {{1920.0f * 1920.0f / 1080.0f - 100.0f, 910}, {100, 100}}},
  };
  for (const auto& c : cases) {
    UiWorld world;
    Canvas& canvas = world.MakeCanvas("Canvas", 0, c.match);
    // The zeros are placeholders; the case's values overwrite them before the layout pass reads
    // them.
    RectTransform& rt = world.MakeRect(canvas.transform(), "Rect", {0, 0}, {0, 0}, {0, 0});
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.anchoredPosition;
    rt.sizeDelta = c.sizeDelta;
    canvas.UpdateLayout(c.screen);
    ExpectRect(c.expected, rt.rect(), c.what);
    const Rect screen = rt.screenRect();
    // On the half-size screen the scale is 0.5, so the rect at (440, 910) sized 200 × 100 is at
    // pixel (220, 455) sized 100 × 50. In landscape matched on width, the centre is at 607.5 / 2 =
    // 303.75 units and the rect starts 50 lower, at 253.75.
    ExpectRect(
        Rect{c.expected.position * canvas.scaleFactor(), c.expected.size * canvas.scaleFactor()},
        screen, std::string(c.what) + " (pixels)");
  }
}

TEST(RectTransformTest, NestedRectsResolveAgainstTheirParentsRect) {
  UiWorld world;
  Canvas& canvas = world.MakeCanvas("Canvas");
  RectTransform& panel =
      world.MakeRect(canvas.transform(), "Panel", {0.5f, 0.5f}, {100, 0}, {400, 400});
  RectTransform& inner = world.MakeRect(panel.transform(), "Inner", {0, 0}, {0, 0}, {0, 0});
  inner.anchorMin = {0.5f, 0.0f};
  inner.anchorMax = {1.0f, 0.5f};
  // Offsets are measured from the anchor corners, here (640, 760) and (840, 960). Positive values
  // at the lower left and negative ones at the upper right both move inward, so 200 × 200 becomes
  // 180 × 180.
  inner.SetOffsetMin({10, 10});
  inner.SetOffsetMax({-10, -10});
  canvas.UpdateLayout({1080, 1920});
  // Panel: (440..840, 760..1160); inner: right-bottom quarter inset by 10.
  ExpectRect({{640 + 10, 760 + 10}, {180, 180}}, inner.rect(), "inner");
}

TEST(RectTransformTest, OffsetSettersKeepTheOtherCorner) {
  RectTransform rt;
  // An off-centre pivot, different on each axis, shows up a setter that splits the change evenly
  // or mixes the axes.
  rt.pivot = {0.25f, 0.75f};
  rt.anchoredPosition = {10, 20};
  rt.sizeDelta = {100, 40};
  // The corners follow from position, pivot and size: the minimum is (10 - 25, 20 - 30) = (-15,
  // -10), and adding the size gives a maximum of (85, 30).
  const glm::vec2 max = rt.offsetMax();
  // Keeping the maximum means changing two fields: sizeDelta grows to (135, 80) and
  // anchoredPosition moves to (-16.25, 10). These values are exact in binary, so the checks need
  // no tolerance.
  rt.SetOffsetMin({-50, -50});
  EXPECT_EQ(glm::vec2(-50, -50), rt.offsetMin());
  EXPECT_EQ(max, rt.offsetMax());
  const glm::vec2 min = rt.offsetMin();
  rt.SetOffsetMax({200, 100});
  EXPECT_EQ(min, rt.offsetMin());
  EXPECT_EQ(glm::vec2(200, 100), rt.offsetMax());
}

TEST(RectTransformTest, ScreenPointsConvertToPivotRelativeCanvasUnits) {
  struct Case {
    const char* what;
    glm::vec2 screen;
    float match;
    glm::vec2 point;
    // Measured from the rect's pivot, so the middle of a centred rect is (0, 0) and its lower-left
    // corner is negative.
    glm::vec2 local;
  };
  // A pixel is divided by the scale and the pivot's canvas position is subtracted. In the
  // landscape case the scale is 0.5625: x is 1920 / 0.5625 = 3413.3, less half of that, and y is
  // 1920 - 960 = 960.
  const std::vector<Case> cases = {
      {"centre of a centred canvas-sized rect", {1080, 1920}, 0, {540, 960}, {0, 0}},
      {"lower-left screen corner", {1080, 1920}, 0, {0, 0}, {-540, -960}},
      {"half-size screen doubles the units", {540, 960}, 0, {270, 480}, {0, 0}},
      {"half-size screen, corner", {540, 960}, 0, {0, 0}, {-540, -960}},
      {"landscape matched on height",
       {1920, 1080},
       1,
       {1920, 1080},
       {0.5f * 1920.0f * 1920.0f / 1080.0f, 960}},
  };
  for (const auto& c : cases) {
    UiWorld world;
    Canvas& canvas = world.MakeCanvas("Canvas", 0, c.match);
    RectTransform& rt = world.MakeRect(canvas.transform(), "Rect", {0, 0}, {0, 0}, {0, 0});
    rt.StretchToParent();
    canvas.UpdateLayout(c.screen);
    // A start value that no case expects, so an output left unwritten can't pass.
    glm::vec2 local(-1.0f);
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rt, c.point, local)) << c.what;
    EXPECT_NEAR(c.local.x, local.x, 1e-2f) << c.what;
    EXPECT_NEAR(c.local.y, local.y, 1e-2f) << c.what;
  }
}

TEST(RectTransformTest, ARectOutsideAnyCanvasHasNoScreenConversion) {
  UiWorld world;
  auto& rt = world.engine.CreateGameObject("Loose").AddComponent<RectTransform>();
  // On failure the output has to stay as it was, so a caller that ignores the result keeps its old
  // value, not a zero.
  glm::vec2 local(7.0f);
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rt, {10, 10}, local));
  EXPECT_EQ(glm::vec2(7.0f), local);
}

TEST(CanvasTest, CanvasesDrawInSortingOrderThenInTheOrderTheyWereEnabled) {
  UiWorld world;
  // Created out of drawing order, so a list in creation order would fail. The two canvases at 0
  // are the tie, settled by which was enabled first.
  Canvas& top = world.MakeCanvas("Top", 5);
  Canvas& bottom = world.MakeCanvas("Bottom", -1);
  Canvas& middleFirst = world.MakeCanvas("MiddleFirst", 0);
  Canvas& middleSecond = world.MakeCanvas("MiddleSecond", 0);
  Canvas& off = world.MakeCanvas("Off", 3);
  // At order 3 it would come between MiddleSecond and Top if inactive canvases were listed.
  off.gameObject().SetActive(false);
  // A canvas under another one is part of it, not a canvas of its own.
  Canvas& nested = world.MakeCanvas("Nested", 100);
  // It was created like the other canvases and is moved afterwards, so the list has to reflect the
  // current parent. At order 100 it would otherwise come last.
  nested.transform().SetParent(&top.transform(), false);
  std::vector<Canvas*> order;
  Canvas::GetCanvasesInDrawOrder(order);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((std::vector<Canvas*>{&bottom, &middleFirst, &middleSecond, &top}), order);
}

}  // namespace
}  // namespace platform::ui
