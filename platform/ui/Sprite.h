#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

// A picture an Image draws, RGBA8, rows top first.
struct Sprite {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes
  std::string name;                // the file it came from, or a name given in code

  // A 1 × 1 opaque white sprite (shared).
  static std::shared_ptr<const Sprite> White();
};

// Reads a PNG file; throws std::runtime_error naming the file when it cannot.
std::shared_ptr<const Sprite> LoadSpritePng(const std::filesystem::path& file);
// The same, read once while anything holds the picture (every image of a template shares it).
std::shared_ptr<const Sprite> LoadSpritePngCached(const std::filesystem::path& file);

}  // namespace platform::ui
