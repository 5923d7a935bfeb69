#pragma once

#include <string>
#include <string_view>

namespace tarvo::Commons::Utility {

// The names of the 32 physics layers (the content names layers by number). Layers 0, 1, 2, 4
// and 5 carry the engine's built-in names "Default", "TransparentFX", "Ignore Raycast", "Water"
// and "UI"; a game names its own layers once at start-up. Main thread only.
class LayerNames {
 public:
  // The layer of that name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of a layer 0..31; empty when unnamed or out of range.
  static std::string LayerToName(int layer);
  // Names a layer 0..31 (std::out_of_range otherwise); an empty name unnames it.
  static void SetLayerName(int layer, std::string name);
};

}  // namespace tarvo::Commons::Utility
