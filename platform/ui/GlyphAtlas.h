#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Font.h"

namespace platform::ui {

// Glyph coverage bitmaps packed into one single-channel GL texture, rasterized on first use at
// the pixel size they are drawn at. When the texture is full it starts again empty (the glyphs
// of the frame being drawn are then rasterized afresh). Needs a current GL context.
class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;  // texels per side

  struct Glyph {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    glm::ivec2 size{0};    // pixels
    glm::ivec2 offset{0};  // top-left corner from the pen on the baseline, pixels, y up
  };

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph at `pixelSize` (em height in whole pixels), rasterized when new. Returns false
  // when the atlas had to be emptied to make room: glyphs handed out earlier are then stale.
  bool Find(const Font& font, char32_t codepoint, int pixelSize, Glyph& out);
  unsigned texture() const { return texture_; }
  // The context that made the texture is gone: forget it without GL calls.
  void Abandon() { texture_ = 0; }

 private:
  struct Key {
    std::uint32_t font;
    std::uint32_t codepoint;
    std::uint32_t size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return (static_cast<std::size_t>(k.font) * 1000003u) ^ (k.codepoint * 7919u) ^ (k.size << 20);
    }
  };
  void Clear();

  unsigned texture_ = 0;
  std::unordered_map<Key, Glyph, KeyHash> glyphs_;
  Font::Bitmap bitmap_;
  int shelfX_ = 1;
  int shelfY_ = 1;
  int shelfHeight_ = 0;
};

}  // namespace platform::ui
