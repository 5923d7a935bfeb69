/*
 * Converts between the stored anchor, pivot and size fields, the corner offsets, and rectangles in
 * canvas units or screen pixels. ComputeRect works from the current fields, while the screen
 * functions use rect_, so they lag behind field changes until the next layout pass.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"

namespace platform::ui {

void RectTransform::SetOffsetMin(const glm::vec2& offset) {
  // Read first, because offsetMax() derives from the two fields changed below. From the defaults,
  // an offset of -20 gives max 50, size 70 and position 15, and max is still 15 + 35 = 50.
  const glm::vec2 max = offsetMax();
  sizeDelta = max - offset;
  anchoredPosition = offset + sizeDelta * pivot;
}

void RectTransform::SetOffsetMax(const glm::vec2& offset) {
  const glm::vec2 min = offsetMin();
  sizeDelta = offset - min;
  anchoredPosition = min + sizeDelta * pivot;
}

void RectTransform::StretchToParent() {
  anchorMin = glm::vec2(0.0f);
  anchorMax = glm::vec2(1.0f);
  sizeDelta = glm::vec2(0.0f);
  anchoredPosition = glm::vec2(0.0f);
}

Rect RectTransform::ComputeRect(const Rect& parentRect) const {
  // With default fields in an 800 × 600 parent at the origin, lower is (350, 250) and the size 100
  // × 100. The size is not clamped and can come out negative.
  const glm::vec2 lower = parentRect.position + anchorMin * parentRect.size + offsetMin();
  const glm::vec2 upper = parentRect.position + anchorMax * parentRect.size + offsetMax();
  return Rect{lower, upper - lower};
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t != nullptr; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
  return found;
}

Rect RectTransform::screenRect() const {
  const Canvas* c = canvas();
  const float scale = c != nullptr ? c->scaleFactor() : 1.0f;
  return Rect{rect_.position * scale, rect_.size * scale};
}

std::size_t RectTransform::GetSiblingIndex() const {
  return transform().GetSiblingIndex();
}
void RectTransform::SetSiblingIndex(std::size_t index) {
  transform().SetSiblingIndex(index);
}
void RectTransform::SetAsFirstSibling() {
  transform().SetAsFirstSibling();
}
void RectTransform::SetAsLastSibling() {
  transform().SetAsLastSibling();
}

void RectTransform::Awake() {
  // NaN in x marks a corner that content did not give. Clearing both afterwards keeps a later
  // Awake from overwriting changed fields.
  if (!std::isnan(contentOffsetMin_.x)) SetOffsetMin(contentOffsetMin_);
  if (!std::isnan(contentOffsetMax_.x)) SetOffsetMax(contentOffsetMax_);
  contentOffsetMin_ = contentOffsetMax_ = glm::vec2(std::numeric_limits<float>::quiet_NaN());
}

void RectTransform::Reflect(content::TypeBuilder<RectTransform>& b) {
  b.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("offsetMin", &RectTransform::contentOffsetMin_)
      .Field("offsetMax", &RectTransform::contentOffsetMax_);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const glm::vec2& screenPoint,
                                        glm::vec2& localPoint) {
  const Canvas* c = rect.canvas();
  if (c == nullptr) return false;
  const glm::vec2 canvasPoint = screenPoint / c->scaleFactor();
  const Rect& r = rect.rect();
  // At scale 2, screen point (400, 300) is canvas point (200, 150); a 100-unit square at (100,
  // 100) with a central pivot gives (50, 0).
  localPoint = canvasPoint - (r.position + rect.pivot * r.size);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, const glm::vec2& screenPoint) {
  return rect.screenRect().Contains(screenPoint);
}

}  // namespace platform::ui
