/*
 * Parses TrueType files with stb_truetype and answers metric and bitmap queries from the parsed
 * tables. Load reads and checks everything before it builds a Font, so the query methods use their
 * Impl without checking it. Measurements start as integers in font units and become caller units
 * through emScale times the requested size.
 */
#include "platform/ui/Font.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_truetype.h>

#include "platform/content/Json.h"
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform::ui {

// stb_truetype keeps a pointer into `data` inside `info`, so the bytes must stay unchanged while
// `info` is in use. Moving the unique_ptr in Load leaves both where they are.
struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  float emScale = 1.0f;  // font units to an em of 1
};

namespace {
// Starts at 1, leaving 0 as the unset value of id_. Atomic because direct Load calls do not take
// the cache mutex.
std::atomic<std::uint32_t> gNextFontId{1};
}  // namespace

Font::~Font() = default;

std::shared_ptr<const Font> Font::Load(const std::filesystem::path& file) {
  auto impl = std::make_unique<Impl>();
  // Only a regular file of bounded size, opened without blocking on a FIFO.
  const auto bytes = content::ReadContentFile(file, file.string());
  impl->data.assign(reinterpret_cast<const unsigned char*>(bytes.data()),
                    reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
  if (impl->data.empty()) throw std::runtime_error(file.string() + ": the font file is empty");
  const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset))
    throw std::runtime_error(file.string() + ": not a TrueType font");
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
  impl->emScale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
  // The negated comparison also rejects a NaN scale.
  if (impl->ascent <= 0 || !(impl->emScale > 0.0f))
    throw std::runtime_error(file.string() + ": the font has no usable metrics");
  // The constructor is private, so make_shared could not call it.
  std::shared_ptr<Font> font(new Font());
  font->impl_ = std::move(impl);
  font->name_ = file.filename().string();
  font->id_ = gNextFontId.fetch_add(1);
  return font;
}

std::shared_ptr<const Font> Font::LoadCached(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<const Font>> cache;
  const std::filesystem::path key = file.lexically_normal();
  // Held while loading, so simultaneous requests parse a file once. If Load throws, nothing is
  // stored and a later call tries again.
  std::lock_guard lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto font = Load(file);
  cache.emplace(key, font);
  return font;
}

float Font::Ascent(float size) const {
  return static_cast<float>(impl_->ascent) * impl_->emScale * size;
}

float Font::Descent(float size) const {
  return static_cast<float>(impl_->descent) * impl_->emScale * size;
}

float Font::LineHeight(float size) const {
  // Descent is negative, so subtracting it adds its depth: 800 - (-200) + 0 is 1000 units, which
  // at an emScale of 0.001 and size 20 gives 20.
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->emScale *
         size;
}

float Font::Advance(char32_t codepoint, float size, char32_t next) const {
  int advance = 0;
  int bearing = 0;
  const int glyph = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
  stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &bearing);
  // Kerning is in font units too, so it is added before scaling: (600 - 50) * 0.001 * 20 = 11.
  if (next != 0)
    advance += stbtt_GetGlyphKernAdvance(
        &impl_->info, glyph, stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(next)));
  return static_cast<float>(advance) * impl_->emScale * size;
}

bool Font::HasGlyph(char32_t codepoint) const {
  // Index 0 is the font's missing-glyph shape, which Advance and Rasterize still measure and draw.
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

void Font::Rasterize(char32_t codepoint, float pixelSize, Bitmap& out) const {
  const float scale = impl_->emScale * pixelSize;
  const int glyph = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  out.width = std::max(0, x1 - x0);
  out.height = std::max(0, y1 - y0);
  // The box is relative to the pen with y down, hence the sign flip: y0 = -14 and y1 = 2 give
  // height 16 and offsetY 14.
  out.offsetX = x0;
  out.offsetY = -y0;
  out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  // Blank glyphs such as a space end here with empty coverage.
  if (out.width == 0 || out.height == 0) return;
  stbtt_MakeGlyphBitmap(&impl_->info, out.coverage.data(), out.width, out.height, out.width, scale,
                        scale, glyph);
}

}  // namespace platform::ui
