#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

// A TrueType font (stb_truetype), measured at any size without a GL context. Sizes are the
// em height in whatever unit the caller lays out in (canvas units, pixels).
class Font {
 public:
  // Reads and checks a .ttf file; throws std::runtime_error naming the file when it cannot be
  // read or is not a font.
  static std::shared_ptr<const Font> Load(const std::filesystem::path& file);
  // The same file is read once per process.
  static std::shared_ptr<const Font> LoadCached(const std::filesystem::path& file);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& name() const { return name_; }
  // Vertical metrics at `size`: ascent above the baseline (> 0), descent below it (< 0), and
  // the distance from one baseline to the next.
  float Ascent(float size) const;
  float Descent(float size) const;
  float LineHeight(float size) const;
  // Horizontal advance of a code point, plus the kerning before `next` (0: none).
  float Advance(char32_t codepoint, float size, char32_t next = 0) const;
  bool HasGlyph(char32_t codepoint) const;

  // A glyph's coverage bitmap at `pixelSize` (em height in pixels): width × height bytes,
  // rows top first; `offset` is the bitmap's top-left corner relative to the pen on the
  // baseline, in pixels, x right, y up.
  struct Bitmap {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    std::vector<std::uint8_t> coverage;
  };
  void Rasterize(char32_t codepoint, float pixelSize, Bitmap& out) const;

  // A number unique to this font for the process (glyph caches key on it).
  std::uint32_t id() const { return id_; }

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  std::uint32_t id_ = 0;
};

// The font used when a Text names none: a resource path under assets/.
inline constexpr const char* kDefaultFontPath = "fonts/Comfortaa-Bold.ttf";

}  // namespace platform::ui
