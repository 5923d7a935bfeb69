#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform::ui {

enum class ScaleMode {
  ConstantPixelSize,   // `scaleFactor` screen pixels per canvas unit
  ScaleWithScreenSize  // the canvas keeps `referenceResolution` along the matched axis
};

// Sets the scale of the Canvas on the same object. With ScaleWithScreenSize the scale is
// 2^lerp(log2(screen.x / reference.x), log2(screen.y / reference.y), matchWidthOrHeight):
// 0 keeps the reference width, 1 the reference height, between blends them.
class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1080.0f, 1920.0f};  // canvas units
  float matchWidthOrHeight = 0.0f;                  // 0 width … 1 height
  float scaleFactor = 1.0f;                         // ConstantPixelSize only

  // Screen pixels per canvas unit for a screen of `screenSize` pixels (always > 0).
  float ScaleFactorFor(glm::vec2 screenSize) const;

  static void Reflect(content::TypeBuilder<CanvasScaler>& b);
};

}  // namespace platform::ui
