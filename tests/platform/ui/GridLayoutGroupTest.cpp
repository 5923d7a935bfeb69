/*
 * Lays out small grids on a 1080 × 1920 canvas and compares the resulting child rects with
 * positions worked out by hand. A test sets the grid's fields, runs a canvas layout pass and reads
 * the rects, which change with the pass and not with the assignments. The y axis points up, so the
 * first row of a grid filled from the top has the largest y. The cases cover filling order,
 * alignment of the whole block, a fixed row or column count, and children that take no cell.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/LayoutElement.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

using testing::UiWorld;

// A 1080 × 1920 canvas holding one grid panel with `count` children.
struct GridWorld {
  explicit GridWorld(int count, glm::vec2 panelSize = {500, 400}) {
    canvas = &world.MakeCanvas("Canvas");
    panel = &world.MakeRect(canvas->transform(), "Panel", {0, 0}, {0, 0}, panelSize);
    // With anchor, position and pivot all at (0, 0), the panel's lower-left corner is the canvas
    // origin, so a child's canvas rect can be read directly as panel coordinates.
    panel->pivot = {0, 0};
    grid = &panel->gameObject().AddComponent<GridLayoutGroup>();
    // The cells start as 1 × 1 rects in the panel's centre, so a correct size or place has to come
    // from the grid.
    for (int i = 0; i < count; ++i)
      children.push_back(&world.MakeRect(panel->transform(), "Cell" + std::to_string(i),
                                         {0.5f, 0.5f}, {0, 0}, {1, 1}));
  }
  // This screen size gives a scale of 1, so canvas units and pixels agree.
  void Layout() { canvas->UpdateLayout({1080, 1920}); }
  // Lower-left corner of a child in the panel's space.
  glm::vec2 At(int i) const { return children[static_cast<std::size_t>(i)]->rect().position; }

  UiWorld world;
  Canvas* canvas = nullptr;
  RectTransform* panel = nullptr;
  GridLayoutGroup* grid = nullptr;
  std::vector<RectTransform*> children;
};

TEST(GridLayoutGroupTest, PlacesCellsInRowsFromTheStartCorner) {
  struct Case {
    const char* what;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    std::vector<glm::vec2> expected;  // lower-left corners of cells 0..4
  };
  // A 500 × 400 panel, 100 × 50 cells, spacing (10, 20), padding left 5, top 15: four cells fit
  // across (4·100 + 3·10 = 430 ≤ 495), so five cells make rows of 4 and 1.
  const float top = 400 - 15;
  // startCorner changes the filling order inside the block, not where the block stands. From the
  // upper right, cell 0 is at 5 + 3·110 = 335 and not at the panel's edge. From the lower left,
  // the first four cells take the lower row, at top - 120, and the fifth goes above them.
  const std::vector<Case> cases = {
      {"upper left, rows",
       GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::Axis::Horizontal,
       {{5, top - 50}, {115, top - 50}, {225, top - 50}, {335, top - 50}, {5, top - 120}}},
      {"upper right, rows",
       GridLayoutGroup::Corner::UpperRight,
       GridLayoutGroup::Axis::Horizontal,
       {{335, top - 50}, {225, top - 50}, {115, top - 50}, {5, top - 50}, {335, top - 120}}},
      {"lower left, rows",
       GridLayoutGroup::Corner::LowerLeft,
       GridLayoutGroup::Axis::Horizontal,
       {{5, top - 120}, {115, top - 120}, {225, top - 120}, {335, top - 120}, {5, top - 50}}},
      // Columns: 400 - 15 tall fits 5 rows of 50 + 20 (5·50 + 4·20 = 330), so all five stack.
      {"upper left, columns",
       GridLayoutGroup::Corner::UpperLeft,
       GridLayoutGroup::Axis::Vertical,
       {{5, top - 50}, {5, top - 120}, {5, top - 190}, {5, top - 260}, {5, top - 330}}},
  };
  for (const auto& c : cases) {
    GridWorld g(5);
    g.grid->cellSize = {100, 50};
    g.grid->spacing = {10, 20};
    g.grid->padding.left = 5;
    g.grid->padding.top = 15;
    g.grid->startCorner = c.corner;
    g.grid->startAxis = c.axis;
    g.Layout();
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(c.expected[static_cast<std::size_t>(i)].x, g.At(i).x, 1e-3f)
          << c.what << " " << i;
      EXPECT_NEAR(c.expected[static_cast<std::size_t>(i)].y, g.At(i).y, 1e-3f)
          << c.what << " " << i;
      // Compared exactly, as the size is copied from cellSize and not computed.
      EXPECT_EQ(glm::vec2(100, 50), g.children[static_cast<std::size_t>(i)]->rect().size);
    }
  }
}

TEST(GridLayoutGroupTest, ChildAlignmentPlacesTheWholeBlockInThePanel) {
  struct Case {
    TextAnchor alignment;
    glm::vec2 first;
  };
  // One fixed column of two 200 × 100 cells with spacing 10 in a 500 × 400 panel: the block is
  // 200 × 210, leaving 300 across and 190 down.
  const std::vector<Case> cases = {
      {TextAnchor::UpperLeft, {0, 300}},    {TextAnchor::MiddleCenter, {150, 205}},
      {TextAnchor::LowerRight, {300, 110}}, {TextAnchor::UpperCenter, {150, 300}},
      {TextAnchor::MiddleLeft, {0, 205}},
  };
  for (const auto& c : cases) {
    GridWorld g(2);
    g.grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g.grid->constraintCount = 1;
    g.grid->cellSize = {200, 100};
    g.grid->spacing = {10, 10};
    g.grid->childAlignment = c.alignment;
    g.Layout();
    EXPECT_NEAR(c.first.x, g.At(0).x, 1e-3f) << static_cast<int>(c.alignment);
    EXPECT_NEAR(c.first.y, g.At(0).y, 1e-3f) << static_cast<int>(c.alignment);
    // The second cell is one cell height plus one spacing lower, 100 + 10, whatever the alignment.
    EXPECT_NEAR(c.first.y - 110, g.At(1).y, 1e-3f) << static_cast<int>(c.alignment);
  }
}

TEST(GridLayoutGroupTest, FixedRowCountFillsRowsAcrossFirst) {
  GridWorld g(5);
  g.grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  // The column count follows from the children: 5 over 2 rows, rounded up, is 3. Filling still
  // goes across, so child 1 is beside child 0 and not below it.
  g.grid->constraintCount = 2;
  g.grid->cellSize = {50, 50};
  g.Layout();
  // Two rows of three columns: 0 1 2 / 3 4.
  EXPECT_EQ(glm::vec2(0, 350), g.At(0));
  EXPECT_EQ(glm::vec2(100, 350), g.At(2));
  EXPECT_EQ(glm::vec2(0, 300), g.At(3));
  EXPECT_EQ(glm::vec2(50, 300), g.At(4));
}

TEST(GridLayoutGroupTest, InactiveAndIgnoringChildrenAreLeftOutAndKeepTheirRects) {
  GridWorld g(4);
  g.grid->cellSize = {100, 100};
  // Neither an inactive child nor one with ignoreLayout uses up a cell; the children after them
  // close the gap.
  g.children[1]->gameObject().SetActive(false);
  auto& ignore = g.children[2]->gameObject().AddComponent<LayoutElement>();
  ignore.ignoreLayout = true;
  // A value the grid would not produce, so the check below can tell that this child was left
  // alone.
  g.children[2]->anchoredPosition = {7, 7};
  g.Layout();
  EXPECT_EQ(glm::vec2(0, 300), g.At(0));
  EXPECT_EQ(glm::vec2(100, 300), g.At(3));  // takes the second cell
  EXPECT_EQ(glm::vec2(7, 7), g.children[2]->anchoredPosition);
  // Switching the element back on puts it in the grid again.
  ignore.ignoreLayout = false;
  // Each pass reads the flags afresh: child 2 takes the second cell and child 3 moves on to the
  // third, while child 1 is still inactive.
  g.Layout();
  EXPECT_EQ(glm::vec2(100, 300), g.At(2));
  EXPECT_EQ(glm::vec2(200, 300), g.At(3));
}

TEST(GridLayoutGroupTest, AStubPanelGridStacksItsButtonsInTheMiddle) {
  // The ad test panel: full canvas inset by 10, one column, cells the panel's width by a fifth
  // of its height, spacing 10, middle centre.
  UiWorld world;
  Canvas& canvas = world.MakeCanvas("Canvas", 0, 1.0f);
  RectTransform& panel = world.MakeRect(canvas.transform(), "Rewarded", {0, 0}, {0, 0}, {0, 0});
  panel.anchorMin = {0, 0};
  panel.anchorMax = {1, 1};
  panel.SetOffsetMin({10, 10});
  panel.SetOffsetMax({-10, -10});
  // The cell size below is read from the panel's rect, which this pass resolves to 1060 × 1900.
  // Without it the cells would be sized from a rect not yet laid out.
  canvas.UpdateLayout({1080, 1920});
  auto& grid = panel.gameObject().AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 1;
  // This gives 1060 × 380. It is a plain copy of the current size, so cells would not follow a
  // later change of the panel.
  grid.cellSize = {panel.rect().width(), 0.2f * panel.rect().height()};
  grid.spacing = {10, 10};
  grid.childAlignment = TextAnchor::MiddleCenter;
  std::vector<RectTransform*> items;
  for (int i = 0; i < 4; ++i)
    items.push_back(&world.MakeRect(panel.transform(), "Item", {0.5f, 0.5f}, {0, 0}, {1, 1}));
  // The second pass runs the grid, which was added after the first one, over its four items.
  canvas.UpdateLayout({1080, 1920});
  // 4 × 380 + 3 × 10 = 1550 of 1900: 175 free above and below.
  EXPECT_NEAR(10 + 1900 - 175 - 380, items[0]->rect().position.y, 1e-2f);
  // The last item is the lowest, at y 185; the first is three steps of 390 higher, at 1355.
  EXPECT_NEAR(10 + 175, items[3]->rect().position.y, 1e-2f);
  // The cells are as wide as the panel, so centring leaves nothing to share out and x is just the
  // panel's inset.
  EXPECT_NEAR(10, items[0]->rect().position.x, 1e-2f);
  EXPECT_NEAR(1060, items[0]->rect().width(), 1e-2f);
}

}  // namespace
}  // namespace platform::ui
