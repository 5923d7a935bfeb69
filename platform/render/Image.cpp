#include "platform/render/Image.h"

#include <cstddef>
#include <stdexcept>

#include "platform/io/OutputFile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace platform {
namespace {

void AppendPngBytes(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<std::byte>*>(context);
  const auto* bytes = static_cast<const std::byte*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

void WritePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw std::runtime_error("cannot write " + path.string() + ": the image is empty");
  // Encoded in memory first: stb's own file writer does not check its writes, and a full disk
  // would leave a truncated picture reported as written.
  std::vector<std::byte> png;
  if (stbi_write_png_to_func(AppendPngBytes, &png, image.width, image.height, 4, image.rgba.data(),
                             image.width * 4) == 0)
    throw std::runtime_error("cannot write " + path.string() + ": the picture cannot be encoded");
  io::WriteOutputFile(path, png);
}

}  // namespace platform
