/*
 * Rejects a picture whose byte count does not match its dimensions, then has stb_image_write
 * encode it; the macro below compiles that library's function bodies into this source.
 */
#include "platform/render/Image.h"

#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace platform {

void WritePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw std::runtime_error("cannot write " + path.string() + ": the image is empty");
  // The last argument is the row stride in bytes: a 10-pixel row takes 40, without padding.
  if (stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                     image.width * 4) == 0)
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace platform
