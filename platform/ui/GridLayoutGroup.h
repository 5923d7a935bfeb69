#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace platform::ui {

class RectTransform;

// Places the active child rects of its object in a grid of equal cells, in sibling order. A
// child with a LayoutElement whose ignoreLayout is set is left alone. Placed children get
// anchors and pivot-independent positions at the top left ((0, 1) anchors) and the cell size.
class GridLayoutGroup : public Component {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  RectOffset padding;
  glm::vec2 cellSize{100.0f};  // canvas units
  glm::vec2 spacing{0.0f};     // canvas units between cells
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;  // columns or rows for the fixed constraints (at least 1)

  // Sets the children's rect fields for a rectangle of `ownRect` (the object's resolved rect);
  // the canvas's layout pass calls it before resolving the children.
  void ApplyLayout(const Rect& ownRect);

  static void Reflect(content::TypeBuilder<GridLayoutGroup>& b);

 private:
  std::vector<RectTransform*> children_;  // scratch, kept between passes
};

}  // namespace platform::ui
