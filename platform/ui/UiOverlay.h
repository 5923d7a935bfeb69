#pragma once

#include <memory>
#include <vector>

#include "platform/render/RenderOverlay.h"
#include "platform/ui/TextLayout.h"

namespace platform::ui {

class Canvas;
class UiBatch;

// Draws the enabled root canvases over the 3D frame, bottom canvas first (sorting order), each
// tree in sibling order with parents under their children: images as rounded rectangles or
// sprites, texts from a glyph atlas. Layout is resolved for the frame's size before drawing.
class UiOverlay final : public RenderOverlay {
 public:
  UiOverlay();
  ~UiOverlay() override;

  void DrawOverlay(GlContext& context, glm::ivec2 size) override;
  void ReleaseContext(GlContext& context) override;

  // Of the last frame drawn.
  std::size_t drawCalls() const { return drawCalls_; }
  std::size_t quads() const { return quads_; }

 private:
  void DrawTree(Transform& t, float scale);

  GlContext* context_ = nullptr;
  std::unique_ptr<UiBatch> batch_;
  std::vector<Canvas*> canvases_;
  TextLayoutResult layout_;
  bool atlasReset_ = false;
  std::size_t drawCalls_ = 0;
  std::size_t quads_ = 0;
};

// Gives the engine its UI overlay (once; later calls return the same one).
UiOverlay& AddUiOverlay(Engine& engine);

}  // namespace platform::ui
