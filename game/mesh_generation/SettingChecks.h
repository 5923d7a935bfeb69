#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace tarvo::Vantor::Gameplay {

// Generator settings that no mesh can be built from are refused with std::invalid_argument,
// the message starting with the setting's name.
inline void RequireFiniteSetting(float value, const char* name) {
  if (!std::isfinite(value)) throw std::invalid_argument(std::string(name) + ": must be finite");
}

inline void RequirePositiveSetting(float value, const char* name) {
  if (!(std::isfinite(value) && value > 0.0f))
    throw std::invalid_argument(std::string(name) + ": must be a positive number");
}

}  // namespace tarvo::Vantor::Gameplay
