/*
 * Turns UTF-8 text into placed glyphs in two passes. Decoded code points are first set along a pen
 * that starts at zero on each line, and a line is closed at a newline or, when wrapping, before
 * something that does not fit. Alignment needs the final lines and their widths, so only the
 * second pass moves glyphs into the box and sets baselines, with y growing upward. MeasureText
 * runs the same code with both limits off and keeps the size.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Font.h"

namespace platform::ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr float kFitTolerance = 0.001f;

// Decodes UTF-8; a byte that does not start or continue a valid sequence reads as U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // A sequence cut short reads as one U+FFFD for the bytes it had.
    int matched = 0;
    while (matched < extra && i + static_cast<std::size_t>(matched) + 1 < n &&
           (p[i + static_cast<std::size_t>(matched) + 1] & 0xC0) == 0x80) {
      cp = (cp << 6) | (p[i + static_cast<std::size_t>(matched) + 1] & 0x3F);
      ++matched;
    }
    // An encoding longer than its value needs is refused: C1 81 would otherwise decode to 0x41, a
    // second spelling of 'A'.
    const bool overlong =
        (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (matched < extra || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // The byte that broke the sequence is not skipped but decoded afresh: E2 82 41 gives one
      // U+FFFD and then 'A'.
      i += static_cast<std::size_t>(matched) + 1;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
}

bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

}  // namespace

void LayoutText(const Font& font, std::string_view utf8, const Rect& box,
                const TextSettings& settings, TextLayoutResult& out) {
  out.Clear();
  thread_local std::vector<char32_t> cps;
  DecodeUtf8(utf8, cps);
  // Past this point the closing endLine guarantees at least one line, which keep - 1 below relies
  // on.
  if (cps.empty()) return;

  const float size = settings.fontSize;
  const float ascent = font.Ascent(size);
  const float descent = font.Descent(size);
  const float lineHeight = font.LineHeight(size) * settings.lineSpacing;
  const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
  const float maxWidth = box.size.x + kFitTolerance;

  std::size_t lineStart = 0;
  float penX = 0.0f;
  // Pen position after the last non-space glyph. It becomes the line's width, so trailing spaces
  // do not shift centred or right-aligned text.
  float visibleEnd = 0.0f;
  bool lineHasVisible = false;
  bool lineWrapped = false;
  const auto endLine = [&](bool wrapped) {
    out.lines.push_back(TextLine{lineStart, out.glyphs.size() - lineStart, visibleEnd, 0.0f});
    lineStart = out.glyphs.size();
    penX = visibleEnd = 0.0f;
    lineHasVisible = false;
    lineWrapped = wrapped;
  };
  const auto advanceAt = [&](std::size_t k) {
    const char32_t next = k + 1 < cps.size() && cps[k + 1] != U'\n' ? cps[k + 1] : 0;
    return font.Advance(cps[k], size, next);
  };
  const auto place = [&](std::size_t k, float advance) {
    out.glyphs.push_back(PlacedGlyph{cps[k], {penX, 0.0f}, advance, out.lines.size()});
    penX += advance;
    if (!IsSpace(cps[k])) {
      visibleEnd = penX;
      lineHasVisible = true;
    }
  };

  std::size_t i = 0;
  while (i < cps.size()) {
    const char32_t c = cps[i];
    if (c == U'\n') {
      endLine(false);
      ++i;
      continue;
    }
    if (IsSpace(c)) {
      // Spaces where a line was broken are dropped.
      if (!(lineWrapped && !lineHasVisible)) place(i, advanceAt(i));
      ++i;
      continue;
    }
    std::size_t end = i;
    float wordWidth = 0.0f;
    while (end < cps.size() && cps[end] != U'\n' && !IsSpace(cps[end]))
      wordWidth += advanceAt(end++);
    // With a box 100 wide and the pen at 70, a word of 40 moves to the next line. Without
    // lineHasVisible, a word too wide for the box would leave an empty line above it.
    if (wrap && lineHasVisible && penX + wordWidth > maxWidth) endLine(true);
    for (std::size_t k = i; k < end; ++k) {
      const float advance = advanceAt(k);
      // A word wider than the box is broken between letters.
      if (wrap && lineHasVisible && penX + advance > maxWidth) endLine(true);
      place(k, advance);
    }
    i = end;
  }
  // Closes the last line even when it is empty, so "a\n" gives two lines.
  endLine(false);

  std::size_t keep = out.lines.size();
  if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
    // Each step asks whether one more line fits. With ascent 8, descent -2, line height 12 and a
    // box 35 high, two lines take 22, three 34 and four 46, so three are kept.
    keep = 1;
    while (keep < out.lines.size() &&
           ascent - descent + static_cast<float>(keep) * lineHeight <= box.size.y + kFitTolerance)
      ++keep;
  }
  if (keep < out.lines.size()) {
    // Lines hold consecutive glyph ranges, so cutting at the first dropped line's start removes
    // just the dropped glyphs. This comes before lines.resize, which destroys the entry read here.
    out.glyphs.resize(out.lines[keep].firstGlyph);
    out.lines.resize(keep);
  }

  const float textHeight = ascent - descent + static_cast<float>(keep - 1) * lineHeight;
  float widest = 0.0f;
  for (const TextLine& line : out.lines)
    widest = std::max(widest, line.width);
  out.size = {widest, textHeight};

  // Text taller than the box makes the gap negative: at a fraction of 0.5, text 30 high in a box
  // of 20 stands out by 5 at both ends.
  const float top = box.position.y + box.size.y -
                    (box.size.y - textHeight) * VerticalFractionFromTop(settings.alignment);
  const float hFraction = HorizontalFraction(settings.alignment);
  for (std::size_t l = 0; l < out.lines.size(); ++l) {
    TextLine& line = out.lines[l];
    line.baseline = top - ascent - static_cast<float>(l) * lineHeight;
    const float left = box.position.x + (box.size.x - line.width) * hFraction;
    for (std::size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      out.glyphs[g].pen.x += left;
      out.glyphs[g].pen.y = line.baseline;
    }
  }
}

glm::vec2 MeasureText(const Font& font, std::string_view utf8, const TextSettings& settings) {
  thread_local TextLayoutResult scratch;
  TextSettings unbounded = settings;
  unbounded.horizontalOverflow = HorizontalWrapMode::Overflow;
  unbounded.verticalOverflow = VerticalWrapMode::Overflow;
  // The empty box does not affect the size: with both modes on Overflow no fit test counts, and
  // alignment only moves pens.
  LayoutText(font, utf8, Rect{{0.0f, 0.0f}, {0.0f, 0.0f}}, unbounded, scratch);
  return scratch.size;
}

}  // namespace platform::ui
