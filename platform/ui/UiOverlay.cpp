#include "platform/ui/UiOverlay.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBatch.h"

namespace platform::ui {

UiOverlay::UiOverlay() {
  canvases_.reserve(8);
}

UiOverlay::~UiOverlay() {
  // Without a context to free them in, GL names are left to the context's own end.
  if (batch_ != nullptr) batch_->Abandon();
}

void UiOverlay::ReleaseContext(GlContext& context) {
  if (&context != context_) return;
  batch_.reset();
  context_ = nullptr;
}

void UiOverlay::DrawOverlay(GlContext& context, glm::ivec2 size) {
  if (&context != context_ || batch_ == nullptr) {
    if (batch_ != nullptr) batch_->Abandon();
    batch_ = std::make_unique<UiBatch>();
    context_ = &context;
  }
  Canvas::GetCanvasesInDrawOrder(canvases_);
  // A glyph atlas that filled up mid-frame was emptied, which left earlier glyphs of the frame
  // pointing at nothing: the frame is built once more on the fresh atlas.
  for (int attempt = 0; attempt < 2; ++attempt) {
    atlasReset_ = false;
    batch_->Begin();
    for (Canvas* canvas : canvases_) {
      canvas->UpdateLayout(glm::vec2(size));
      DrawTree(canvas->transform(), canvas->scaleFactor());
    }
    if (!atlasReset_) break;
  }
  quads_ = batch_->quads();
  batch_->End(context.framebuffer(), size);
  drawCalls_ = batch_->drawCalls();
  // A picture of another size than the screen (a capture) leaves the rects as the screen has
  // them, since pointer events and screenRect() are in screen pixels.
  if (glm::ivec2(input::ScreenWidth(), input::ScreenHeight()) != size)
    Canvas::ForceUpdateCanvases();
}

void UiOverlay::DrawTree(Transform& t, float scale) {
  GameObject& go = t.gameObject();
  if (!go.activeSelf()) return;
  if (const auto* rt = go.GetComponent<RectTransform>()) {
    const Rect& r = rt->rect();
    const glm::vec2 min = r.min() * scale;
    const glm::vec2 max = r.max() * scale;
    for (const auto& c : go.components()) {
      if (!c->enabled() || c->IsDestroying()) continue;
      if (const auto* image = dynamic_cast<const Image*>(c.get())) {
        const auto& sprite = image->spriteImage();
        glm::vec2 lo = min;
        glm::vec2 hi = max;
        if (sprite != nullptr && image->preserveAspect && sprite->width > 0 && sprite->height > 0) {
          const float aspect =
              static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
          glm::vec2 fit = hi - lo;
          if (fit.x / fit.y > aspect)
            fit.x = fit.y * aspect;
          else
            fit.y = fit.x / aspect;
          const glm::vec2 centre = 0.5f * (lo + hi);
          lo = centre - 0.5f * fit;
          hi = centre + 0.5f * fit;
        }
        if (sprite != nullptr)
          batch_->AddSprite(sprite, lo, hi, image->drawColor(), image->cornerRadius * scale);
        else
          batch_->AddRect(lo, hi, image->drawColor(), image->cornerRadius * scale);
      } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
        const Font* font = text->fontData().get();
        if (font == nullptr || text->text.empty()) continue;
        text->Layout(layout_);
        const int pixelSize = std::max(1, static_cast<int>(std::lround(text->fontSize * scale)));
        const glm::vec4 color = text->drawColor();
        for (const PlacedGlyph& g : layout_.glyphs) {
          GlyphAtlas::Glyph glyph;
          if (!batch_->atlas().Find(*font, g.codepoint, pixelSize, glyph)) atlasReset_ = true;
          if (glyph.size.x == 0 || glyph.size.y == 0) continue;
          // Pens snap to whole pixels so glyph texels map one to one.
          const glm::vec2 pen = glm::round(g.pen * scale);
          const glm::vec2 topLeft = pen + glm::vec2(glyph.offset);
          const glm::vec2 lo(topLeft.x, topLeft.y - static_cast<float>(glyph.size.y));
          const glm::vec2 hi(topLeft.x + static_cast<float>(glyph.size.x), topLeft.y);
          batch_->AddGlyph(lo, hi, glyph.uvMin, glyph.uvMax, color);
        }
      }
    }
  }
  for (Transform* child : t.children())
    DrawTree(*child, scale);
}

UiOverlay& AddUiOverlay(Engine& engine) {
  if (auto* existing = engine.GetModule<UiOverlay>()) return *existing;
  return engine.AddModule<UiOverlay>();
}

}  // namespace platform::ui
