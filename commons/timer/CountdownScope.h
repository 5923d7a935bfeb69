#pragma once

#include <cstdint>

namespace tarvo::Commons::Utility {

// Only Level is special to the timer service: frozen while the level is paused, dropped when
// the level finishes. Menu and Game behave alike.
enum class CountdownScope : std::int32_t { Level = 0, Menu = 1, Game = 2 };

}  // namespace tarvo::Commons::Utility
