/*
 * Packs glyph bitmaps into rows, called shelves, of a single texture. Find looks a glyph up by
 * font id, code point and pixel size; on a miss it rasterizes into the reused bitmap_, picks a
 * free place at the shelf cursor, uploads the pixels and stores the uv box. The cursor, the map
 * and the texture contents must agree, so Clear resets all three together.
 */
#include "platform/ui/GlyphAtlas.h"

#include <GLES3/gl3.h>

namespace platform::ui {

GlyphAtlas::GlyphAtlas() {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Clear();
  glyphs_.reserve(512);
}

GlyphAtlas::~GlyphAtlas() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void GlyphAtlas::Clear() {
  glyphs_.clear();
  shelfX_ = shelfY_ = 1;
  shelfHeight_ = 0;
  // A cleared texture, so texels around a new glyph read as empty.
  static const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kSize) * kSize, 0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
}

bool GlyphAtlas::Find(const Font& font, char32_t codepoint, int pixelSize, Glyph& out) {
  const Key key{font.id(), static_cast<std::uint32_t>(codepoint),
                static_cast<std::uint32_t>(pixelSize)};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return true;
  }
  font.Rasterize(codepoint, static_cast<float>(pixelSize), bitmap_);
  // A 1-texel margin on both sides leaves 1022 usable texels; a larger bitmap is cropped, so it
  // still fits an emptied atlas.
  const int w = glm::min(bitmap_.width, kSize - 2);
  const int h = glm::min(bitmap_.height, kSize - 2);
  bool kept = true;
  // The gap of one texel between shelves keeps linear filtering from blending in a neighbour.
  if (shelfX_ + w + 1 > kSize) {
    shelfX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > kSize) {
    Clear();
    kept = false;
  }
  Glyph glyph;
  glyph.size = {w, h};
  glyph.offset = {bitmap_.offsetX, bitmap_.offsetY};
  if (w > 0 && h > 0) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are stepped by the uncropped width, so a cropped glyph still reads the right bytes.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap_.width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE,
                    bitmap_.coverage.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const float texel = 1.0f / static_cast<float>(kSize);
    glyph.uvMin = glm::vec2(shelfX_, shelfY_) * texel;
    glyph.uvMax = glm::vec2(shelfX_ + w, shelfY_ + h) * texel;
    shelfX_ += w + 1;
    shelfHeight_ = glm::max(shelfHeight_, h);
  }
  // Glyphs without pixels are stored too, which saves rasterizing them again.
  glyphs_.emplace(key, glyph);
  out = glyph;
  return kept;
}

}  // namespace platform::ui
