#include "commons/utility/MathUtility.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace tarvo::Commons::Utility {

std::default_random_engine& MathUtility::Random() {
  static std::default_random_engine random(static_cast<std::default_random_engine::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return random;
}

void MathUtility::Seed(std::uint32_t seed) {
  Random().seed(seed);
}

int MathUtility::NextRandom(int min, int max) {
  if (min > max)
    throw std::invalid_argument("NextRandom: min (" + std::to_string(min) +
                                ") is greater than max (" + std::to_string(max) + ")");
  if (min == max) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(Random());
}

int MathUtility::NextRandom(int max) {
  if (max < 0)
    throw std::invalid_argument("NextRandom: max (" + std::to_string(max) + ") is negative");
  return NextRandom(0, max);
}

}  // namespace tarvo::Commons::Utility
