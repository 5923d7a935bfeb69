#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace platform::ui {

class RectTransform;

enum class RenderMode {
  ScreenSpaceOverlay,  // drawn over the whole screen after the 3D scene, no camera
};

// The root of a UI tree: a screen-space overlay covering the whole screen. Its object's
// RectTransform (added when missing) is the full canvas. Canvases draw in ascending
// `sortingOrder` (ties in the order they were enabled); a higher order is on top and gets
// pointer events first. A Canvas under another canvas is treated as part of that one.
class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;

  // Screen pixels per canvas unit, from the CanvasScaler on this object (1 without one), for
  // the screen size of the last layout pass.
  float scaleFactor() const { return scaleFactor_; }
  // Canvas units.
  glm::vec2 size() const { return rect_.size; }
  const Rect& rect() const { return rect_; }
  RectTransform& rectTransform() const;

  // Resolves every rectangle of this canvas's tree for a screen of `screenSize` pixels:
  // layout groups place their children, then each child's rect follows its anchors.
  void UpdateLayout(glm::vec2 screenSize);
  // Every enabled root canvas of the current engine, for the input module's screen size.
  static void ForceUpdateCanvases();
  // The enabled root canvases of the current engine in drawing order (bottom first). `out` is
  // cleared first; nothing is allocated once it has room.
  static void GetCanvasesInDrawOrder(std::vector<Canvas*>& out);

  static void Reflect(content::TypeBuilder<Canvas>& b);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ResolveChildren(Transform& parent, const Rect& parentRect);

  float scaleFactor_ = 1.0f;
  Rect rect_;
  long long enableOrder_ = 0;
};

}  // namespace platform::ui
