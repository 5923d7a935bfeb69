/*
 * Connects a text component to its font and to the layout functions. LoadFont runs both when
 * content is loaded and at Awake, and whichever call first finds a Resources module fills
 * fontData_. Layout and preferredSize then work from the current fields on every call and keep no
 * result.
 */
#include "platform/ui/Text.h"

#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

void Text::Awake() {
  Graphic::Awake();
  LoadFont();
}

void Text::LoadFont() {
  // Makes repeated calls harmless and keeps a font set in code; changing the path after loading
  // therefore has no effect.
  if (fontData_ != nullptr) return;
  Engine* engine = Engine::TryCurrent();
  auto* resources = engine != nullptr ? engine->GetModule<content::Resources>() : nullptr;
  if (resources == nullptr) return;
  const std::string path = font.empty() ? std::string(kDefaultFontPath) : font;
  content::Resources::CheckResourcePath(path, "font");
  try {
    fontData_ = Font::LoadCached(resources->root() / path);
  } catch (const std::runtime_error& e) {
    throw content::ContentError(gameObject().name() + ": platform.ui.Text: font '" + path +
                                "': " + e.what());
  }
}

TextSettings Text::settings() const {
  // The values are matched by position, so their order must follow TextSettings.
  return TextSettings{fontSize, alignment, horizontalOverflow, verticalOverflow, lineSpacing};
}

void Text::Layout(TextLayoutResult& out) const {
  // Cleared before the font check, so a reused result does not keep old glyphs when there is no
  // font.
  out.Clear();
  if (fontData_ == nullptr) return;
  const auto* rt = GetComponent<RectTransform>();
  const Rect box = rt != nullptr ? rt->rect() : Rect{};
  LayoutText(*fontData_, text, box, settings(), out);
}

glm::vec2 Text::preferredSize() const {
  if (fontData_ == nullptr) return glm::vec2(0.0f);
  // No box is passed, so the rect's width plays no part.
  return MeasureText(*fontData_, text, settings());
}

void Text::Reflect(content::TypeBuilder<Text>& b) {
  b.Base<Graphic>()
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("horizontalOverflow", &Text::horizontalOverflow)
      .Field("verticalOverflow", &Text::verticalOverflow)
      .Field("lineSpacing", &Text::lineSpacing)
      .OnLoaded(&Text::LoadFont);
}

}  // namespace platform::ui
