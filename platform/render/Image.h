#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

// An RGBA8 picture, rows top first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes

  // The pixel at column x, row y (0: top), as 0…255 per channel; both inside the image.
  glm::u8vec4 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// Writes the image as a PNG file; throws std::runtime_error naming the path when it cannot.
void WritePng(const std::filesystem::path& path, const Image& image);

}  // namespace platform
