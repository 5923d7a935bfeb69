#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"

namespace platform::ui {

// An axis-aligned rectangle: `position` is its lower-left corner, `size` its width and height.
// Canvas rectangles are in canvas units with the origin at the canvas's lower-left corner, y up.
struct Rect {
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};

  glm::vec2 min() const { return position; }
  glm::vec2 max() const { return position + size; }
  glm::vec2 center() const { return position + 0.5f * size; }
  float width() const { return size.x; }
  float height() const { return size.y; }
  // Edges included, so a point on the border of two touching rects is inside both.
  bool Contains(const glm::vec2& p) const {
    return p.x >= position.x && p.y >= position.y && p.x <= position.x + size.x &&
           p.y <= position.y + size.y;
  }

  bool operator==(const Rect&) const = default;
};

// Space kept free inside a rectangle, in canvas units.
struct RectOffset {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;

  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }

  static void Reflect(content::TypeBuilder<RectOffset>& b);
};

// Where content sits in a box: upper / middle / lower, then left / center / right.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// 0 left, 0.5 centre, 1 right.
inline float HorizontalFraction(TextAnchor a) {
  return 0.5f * static_cast<float>(static_cast<int>(a) % 3);
}
// 0 top, 0.5 middle, 1 bottom (measured downwards from the top).
inline float VerticalFractionFromTop(TextAnchor a) {
  return 0.5f * static_cast<float>(static_cast<int>(a) / 3);
}

}  // namespace platform::ui
