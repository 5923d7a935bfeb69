#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace platform::ui {

class Font;

// A text drawn in its rect with a TrueType font.
class Text : public Graphic {
 public:
  // Resource path of a .ttf under assets/; empty for kDefaultFontPath. Read when the text
  // wakes (through the engine's Resources); a font that cannot be read stops with an error
  // naming the file.
  std::string font;
  float fontSize = 32.0f;  // em height, canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;

  std::string text;  // UTF-8
  void SetText(std::string_view value) { text = value; }

  // The loaded font; nullptr before Awake when no Resources module could give it.
  const std::shared_ptr<const Font>& fontData() const { return fontData_; }
  void SetFontData(std::shared_ptr<const Font> font) { fontData_ = std::move(font); }

  TextSettings settings() const;
  // Lays the text out in the rect of the last layout pass; `out` is reused.
  void Layout(TextLayoutResult& out) const;
  // The size the text takes on one line per '\n', canvas units (0 without a font).
  glm::vec2 preferredSize() const;

  static void Reflect(content::TypeBuilder<Text>& b);

 protected:
  void Awake() override;

 private:
  // Reads the font unless it is loaded; content calls it when the text is loaded, so a panel
  // opened during play reads nothing.
  void LoadFont();

  std::shared_ptr<const Font> fontData_;
};

}  // namespace platform::ui
