/*
 * Makes sure a graphic's object has a RectTransform, adding a missing one at Awake or on first
 * access.
 */
#include "platform/ui/Graphic.h"

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

RectTransform& Graphic::rectTransform() const {
  if (auto* rt = GetComponent<RectTransform>()) return *rt;
  return gameObject().AddComponent<RectTransform>();
}

void Graphic::Awake() {
  // Called for its side effect; the reference is dropped.
  rectTransform();
}

void Graphic::Reflect(content::TypeBuilder<Graphic>& b) {
  b.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace platform::ui
