#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform::ui {

class RectTransform;

// Something drawn in its object's RectTransform. Drawn colour = color × tint (the tint is set
// by a Button that targets the graphic).
class Graphic : public Component {
 public:
  glm::vec4 color{1.0f};  // RGBA 0…1
  // Catches pointer events: a press on it goes no further down (to lower elements or the
  // full-screen input), though nothing on it reacts. Off by default, so decorations never block
  // the game's own input.
  bool raycastTarget = false;

  glm::vec4 tint{1.0f};  // run time only; Button state colours

  glm::vec4 drawColor() const { return color * tint; }
  // Added with the graphic when missing.
  RectTransform& rectTransform() const;

  static void Reflect(content::TypeBuilder<Graphic>& b);

 protected:
  void Awake() override;
};

}  // namespace platform::ui
