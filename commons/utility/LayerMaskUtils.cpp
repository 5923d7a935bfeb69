/*
 * Builds a 32-bit layer mask from a table of flags, with names resolved through LayerNames.
 */
#include "commons/utility/LayerMaskUtils.h"

#include "commons/utility/LayerNames.h"

namespace tarvo::Commons::Utility {

// A pure virtual destructor still needs a body, because derived destructors call it.
LayerMaskUtils::~LayerMaskUtils() = default;

void LayerMaskUtils::LayerMaskPack::SetLayerMask(std::string_view layerName, bool value) {
  const int layer = LayerNames::NameToLayer(layerName);
  // A -1 cast to size_t would index far outside the array.
  if (layer < 0) return;
  layerInteraction[static_cast<std::size_t>(layer)] = value;
}

void LayerMaskUtils::LayerMaskPack::Invert() {
  for (bool& entry : layerInteraction)
    entry = !entry;
}

std::uint32_t LayerMaskUtils::LayerMaskPack::Value() const {
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < layerInteraction.size(); ++k)
    if (layerInteraction[k]) mask |= std::uint32_t{1} << k;
  return mask;
}

}  // namespace tarvo::Commons::Utility
