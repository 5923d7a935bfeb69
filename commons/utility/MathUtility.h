#pragma once

#include <cstdint>
#include <random>

namespace tarvo::Commons::Utility {

// Math helpers of the library. The shared pseudo-random source lives here: one generator per
// process, made on first use and seeded from the clock. Main thread only; it is not locked.
// Seeds go through a seed sequence, so small or neighbouring seeds still start far apart.
class MathUtility {
 public:
  // A draw with min <= n < max, or min when min == max. Throws std::invalid_argument when
  // min > max.
  static int NextRandom(int min, int max);
  // A draw with 0 <= n < max, or 0 when max == 0. Throws std::invalid_argument when max < 0.
  static int NextRandom(int max);

  // Restarts the shared sequence from a fixed seed (repeatable headless runs).
  static void Seed(std::uint32_t seed);

 private:
  static std::mt19937& Random();
};

}  // namespace tarvo::Commons::Utility
