/*
 * Keeps one process-wide table of 32 layer names, created with the built-in names on first use.
 * Lookups scan it, and SetLayerName changes what later lookups return.
 */
#include "commons/utility/LayerNames.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace tarvo::Commons::Utility {
namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerNames::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this test an empty name would match layer 3.
  if (name.empty()) return -1;
  const auto& names = Names();
  // Scans upward, so the lowest layer wins when two share a name.
  for (int i = 0; i < 32; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerNames::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<std::size_t>(layer)];
}

void LayerNames::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= 32)
    throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
  Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

}  // namespace tarvo::Commons::Utility
