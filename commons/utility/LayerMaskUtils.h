#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvo::Commons::Utility {

// Holds LayerMaskPack; has no members of its own.
class LayerMaskUtils {
 public:
  // A layer mask built entry by entry from layer names.
  class LayerMaskPack {
   public:
    // Which of the 32 layers are in the mask; all off at first.
    std::array<bool, 32> layerInteraction{};

    // Sets the entry of the named layer (LayerNames). An unknown name changes nothing.
    void SetLayerMask(std::string_view layerName, bool value);
    // Flips all 32 entries.
    void Invert();
    // The sum of 2^k over the set entries k: the usual bit mask (layer 31 is the top bit).
    std::uint32_t Value() const;
  };

  virtual ~LayerMaskUtils() = 0;
};

}  // namespace tarvo::Commons::Utility
