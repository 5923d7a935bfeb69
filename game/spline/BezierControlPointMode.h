#pragma once

#include <cstdint>

namespace tarvo::Vantor::Gameplay {

// How the handles on both sides of a joint follow each other when one of them moves.
enum class BezierControlPointMode : std::int32_t {
  Free = 0,      // nothing else changes
  Aligned = 1,   // the opposite handle turns onto the same line, keeping its own distance
  Mirrored = 2,  // the opposite handle becomes the point reflection of the moved one
};

}  // namespace tarvo::Vantor::Gameplay
