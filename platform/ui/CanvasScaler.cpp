/*
 * Works out the pixels-per-unit scale by which Canvas::UpdateLayout divides the screen size.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include "platform/content/TypeBuilder.h"

namespace platform::ui {

float CanvasScaler::ScaleFactorFor(glm::vec2 screenSize) const {
  float scale = scaleFactor;
  if (uiScaleMode == ScaleMode::ScaleWithScreenSize) {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float match = glm::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // For a 2160 x 1920 screen and a 1080 x 1920 reference the logs are 1 and 0, so match 0 gives
    // 2, match 1 gives 1 and match 0.5 gives about 1.41.
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    scale = std::exp2(logWidth + (logHeight - logWidth) * match);
  }
  // A zero screen side or a non-positive constant scale falls back to 1, so the result can be used
  // as a divisor.
  return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void CanvasScaler::Reflect(content::TypeBuilder<CanvasScaler>& b) {
  b.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("scaleFactor", &CanvasScaler::scaleFactor);
}

}  // namespace platform::ui
