/*
 * Builds the layer table by setting every bit and then clearing both directions of each ignored
 * pair, which keeps it symmetric: (2, 5) clears bit 5 of row 2 and bit 2 of row 5.
 */
#include "platform/physics/PhysicsSettings.h"

#include <stdexcept>
#include <string>

namespace platform {

std::array<LayerMask, 32> PhysicsSettings::CollisionMatrix() const {
  std::array<LayerMask, 32> rows;
  rows.fill(kAllLayers);
  for (const LayerPair& p : ignoredLayerPairs) {
    // This must precede the lines below, where a bad layer would index outside rows or shift by an
    // invalid amount.
    if (p.layerA < 0 || p.layerA > 31 || p.layerB < 0 || p.layerB > 31)
      throw std::out_of_range("ignored layer pair (" + std::to_string(p.layerA) + ", " +
                              std::to_string(p.layerB) + ") names a layer outside 0..31");
    rows[static_cast<std::size_t>(p.layerA)] &= ~LayerBit(p.layerB);
    rows[static_cast<std::size_t>(p.layerB)] &= ~LayerBit(p.layerA);
  }
  return rows;
}

}  // namespace platform
