#pragma once

#include <limits>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace platform::ui {

class Canvas;

// The layout rectangle of a UI object, relative to its parent's rectangle (the object's
// Transform gives the parent and the sibling order; later siblings draw above earlier ones).
// Anchors are fractions of the parent's rectangle; offsets and sizes are canvas units.
//
//   lower-left  = parent.min + anchorMin * parent.size + offsetMin
//   upper-right = parent.min + anchorMax * parent.size + offsetMax
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
//
// The rectangle itself is resolved by the canvas's layout pass (Canvas::UpdateLayout), which
// the event system and the drawing run first; `rect()` is the result of the last pass.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  // The point the object's position and size refer to, as a fraction of its own rectangle.
  glm::vec2 pivot{0.5f};
  // The pivot's offset from the anchors' reference point, canvas units.
  glm::vec2 anchoredPosition{0.0f};
  // The size beyond the anchors' span, canvas units: with both anchors equal it is the size.
  glm::vec2 sizeDelta{100.0f};

  glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (1.0f - pivot); }
  // Each keeps the other corner where it is.
  void SetOffsetMin(const glm::vec2& offset);
  void SetOffsetMax(const glm::vec2& offset);
  // Anchors (0,0)-(1,1) with no offsets: covers the whole parent.
  void StretchToParent();

  // The rectangle of the last layout pass in its canvas's units (lower-left origin).
  const Rect& rect() const { return rect_; }
  // The rectangle this transform has inside `parentRect`, from its current fields.
  Rect ComputeRect(const Rect& parentRect) const;
  // The root canvas this object draws on, or nullptr.
  Canvas* canvas() const;
  // The last pass's rectangle in screen pixels (lower-left origin, y up).
  Rect screenRect() const;

  // Sibling order through the Transform.
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling();
  void SetAsLastSibling();

  static void Reflect(content::TypeBuilder<RectTransform>& b);

 protected:
  void Awake() override;

 private:
  friend class Canvas;
  Rect rect_;
  // Content may give the corners instead of position and size; they apply after those.
  glm::vec2 contentOffsetMin_{std::numeric_limits<float>::quiet_NaN()};
  glm::vec2 contentOffsetMax_{std::numeric_limits<float>::quiet_NaN()};
};

// Converts a screen point (pixels, lower-left origin) into `rect`'s local space: canvas units
// relative to its pivot. Returns false (and leaves `localPoint`) when the rect has no canvas.
// Screen-space overlay canvases need no camera.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const glm::vec2& screenPoint,
                                        glm::vec2& localPoint);
// Whether a screen point (pixels) lies inside the rect's last resolved rectangle.
bool RectangleContainsScreenPoint(const RectTransform& rect, const glm::vec2& screenPoint);

}  // namespace platform::ui
