/*
 * Turns a list of children into grid cells and writes each cell into the child's RectTransform
 * fields. ApplyLayout collects the children that take part, settles the column and row counts,
 * aligns the whole block inside the padded rectangle, then places the children one by one. It
 * changes input fields and not resolved rects, so the children must be resolved afterwards.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {
namespace {

// Rounds up, for b of at least 1: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

void GridLayoutGroup::ApplyLayout(const Rect& ownRect) {
  children_.clear();
  for (Transform* child : transform().children()) {
    GameObject& go = child->gameObject();
    if (!go.activeSelf()) continue;
    auto* rt = go.GetComponent<RectTransform>();
    if (rt == nullptr) continue;
    // A disabled LayoutElement does not exclude its child.
    if (const auto* e = go.GetComponent<LayoutElement>();
        e != nullptr && e->enabled() && e->ignoreLayout)
      continue;
    children_.push_back(rt);
  }
  const int n = static_cast<int>(children_.size());
  if (n == 0) return;

  const float width = ownRect.size.x;
  const float height = ownRect.size.y;
  const int fixed = std::max(1, constraintCount);
  int cellCountX = 1;
  int cellCountY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = fixed;
    cellCountY = CeilDiv(n, cellCountX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = fixed;
    cellCountX = CeilDiv(n, cellCountY);
  } else {
    // The last cell has no gap after it, so one gap is added to the space: 320 wide with cells of
    // 100 and gaps of 10 gives 330 / 110 = 3. The 0.001 keeps rounding from losing a cell that
    // fits exactly, and a step of zero or less yields one cell instead of a bad division.
    const auto fit = [](float space, float cell, float gap) {
      const float step = cell + gap;
      if (step <= 0.0f) return 1;
      return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / step)));
    };
    cellCountX = fit(width - padding.horizontal(), cellSize.x, spacing.x);
    cellCountY = fit(height - padding.vertical(), cellSize.y, spacing.y);
  }

  // Relies on the order of Corner: the remainder is 1 for the right-hand corners, the quotient 1
  // for the lower ones.
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis = 0;
  int actualX = 0;
  int actualY = 0;
  // The counts are cut to what n children use, so alignment centres the filled block and not empty
  // columns: 2 children in 5 columns give actualX = 2.
  if (startAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    actualX = std::clamp(cellCountX, 1, n);
    actualY = std::clamp(cellCountY, 1, CeilDiv(n, cellsPerMainAxis));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, n);
    actualX = std::clamp(cellCountX, 1, CeilDiv(n, cellsPerMainAxis));
  }

  const glm::vec2 required(
      static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
      static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y);
  // Measured from the top-left corner, y down.
  const glm::vec2 start(padding.left + (width - required.x - padding.horizontal()) *
                                           HorizontalFraction(childAlignment),
                        padding.top + (height - required.y - padding.vertical()) *
                                          VerticalFractionFromTop(childAlignment));

  for (int i = 0; i < n; ++i) {
    int x = 0;
    int y = 0;
    if (startAxis == Axis::Horizontal) {
      x = i % cellsPerMainAxis;
      y = i / cellsPerMainAxis;
    } else {
      x = i / cellsPerMainAxis;
      y = i % cellsPerMainAxis;
    }
    // Mirrors the index within the used cells: with 3 columns, column 0 becomes 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    const float left = start.x + (cellSize.x + spacing.x) * static_cast<float>(x);
    const float top = start.y + (cellSize.y + spacing.y) * static_cast<float>(y);
    RectTransform& rt = *children_[static_cast<std::size_t>(i)];
    rt.anchorMin = rt.anchorMax = glm::vec2(0.0f, 1.0f);
    rt.sizeDelta = cellSize;
    // The position refers to the pivot and y points up, hence the minus sign: a 100-unit cell at
    // left 0, top 0 with a central pivot lands at (50, -50).
    rt.anchoredPosition = {left + cellSize.x * rt.pivot.x,
                           -(top + cellSize.y * (1.0f - rt.pivot.y))};
  }
}

void GridLayoutGroup::Reflect(content::TypeBuilder<GridLayoutGroup>& b) {
  b.Field("padding", &GridLayoutGroup::padding)
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("startCorner", &GridLayoutGroup::startCorner)
      .Field("startAxis", &GridLayoutGroup::startAxis)
      .Field("childAlignment", &GridLayoutGroup::childAlignment)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

}  // namespace platform::ui
