/*
 * Decodes PNG files into RGBA sprites with stb_image and shares them between users. The cached
 * loader wraps the plain one and holds only weak references, so a picture lives as long as
 * somebody uses it.
 */
#include "platform/ui/Sprite.h"

#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/content/Json.h"

namespace platform::ui {

// Built on the first call and shared by later ones; the static initialisation is thread-safe.
std::shared_ptr<const Sprite> Sprite::White() {
  static const std::shared_ptr<const Sprite> white = [] {
    auto s = std::make_shared<Sprite>();
    s->width = s->height = 1;
    s->rgba = {255, 255, 255, 255};
    s->name = "white";
    return s;
  }();
  return white;
}

std::shared_ptr<const Sprite> LoadSpritePng(const std::filesystem::path& file) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // Only a regular file of bounded size, opened without blocking on a FIFO.
  const auto bytes = content::ReadContentFile(file, file.string());
  // stb_image takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::runtime_error(file.string() + ": too large for a picture");
  // The final 4 forces four channels whatever the file holds, so `channels` is not needed for the
  // copy: a 2 × 3 picture gives 24 bytes.
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (pixels == nullptr)
    throw std::runtime_error(file.string() + ": cannot be read as a PNG picture (" +
                             stbi_failure_reason() + ")");
  auto sprite = std::make_shared<Sprite>();
  sprite->width = width;
  sprite->height = height;
  sprite->rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  sprite->name = file.string();
  stbi_image_free(pixels);
  return sprite;
}

std::shared_ptr<const Sprite> LoadSpritePngCached(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<const Sprite>> cache;
  const std::filesystem::path key = file.lexically_normal();
  std::lock_guard lock(mutex);
  // An expired entry fails to lock and falls through to a fresh load.
  if (auto it = cache.find(key); it != cache.end())
    if (auto sprite = it->second.lock()) return sprite;
  auto sprite = LoadSpritePng(file);
  // Assignment replaces an expired entry, which emplace would leave in place.
  cache[key] = sprite;
  return sprite;
}

}  // namespace platform::ui
