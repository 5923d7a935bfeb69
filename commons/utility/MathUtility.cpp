#include "commons/utility/MathUtility.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace tarvo::Commons::Utility {

namespace {

// A linear congruential engine seeded with a small integer starts near zero (seeds 1 to 30 all
// give 0 as the first draw below 2); a Mersenne twister filled through a seed sequence does not.
std::mt19937 Seeded(std::uint64_t seed) {
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
  return std::mt19937(sequence);
}

}  // namespace

std::mt19937& MathUtility::Random() {
  static std::mt19937 random = Seeded(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return random;
}

void MathUtility::Seed(std::uint32_t seed) {
  Random() = Seeded(seed);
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
