#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"

namespace platform::ui {

class Font;

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  float fontSize = 32.0f;  // em height, canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;  // multiple of the font's line height
};

// One placed glyph: its code point and pen position on the baseline, canvas units.
struct PlacedGlyph {
  char32_t codepoint = 0;
  glm::vec2 pen{0.0f};
  float advance = 0.0f;
  std::size_t line = 0;
};

struct TextLine {
  std::size_t firstGlyph = 0;
  std::size_t glyphCount = 0;
  float width = 0.0f;     // canvas units, without trailing spaces
  float baseline = 0.0f;  // y of the baseline, canvas units
};

// The result of laying out a text in a box. Reused between layouts without allocating once
// its lists have room.
struct TextLayoutResult {
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  glm::vec2 size{0.0f};  // width of the widest line, height of the lines, canvas units

  void Clear() {
    glyphs.clear();
    lines.clear();
    size = glm::vec2(0.0f);
  }
};

// Lays `utf8` out in `box`: breaks at '\n'; with Wrap, also before a word that would pass the
// box's width (a word wider than the box is broken between letters); spaces at a break are
// dropped. Lines are aligned in the box by `alignment`; with Truncate, lines whose bottom would
// fall below the box are left out (the first line is always kept). Invalid UTF-8 bytes read as
// U+FFFD.
void LayoutText(const Font& font, std::string_view utf8, const Rect& box,
                const TextSettings& settings, TextLayoutResult& out);

// The size the text takes with no width limit (one line per '\n'), canvas units.
glm::vec2 MeasureText(const Font& font, std::string_view utf8, const TextSettings& settings);

}  // namespace platform::ui
