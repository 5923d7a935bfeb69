#pragma once

#include <cstdint>
#include <random>
#include <span>

#include <glm/glm.hpp>

namespace tarvo::Commons::Utility {

// Math helpers of the library. The shared pseudo-random source lives here: one generator per
// process, made on first use and seeded from the clock. Main thread only; it is not locked.
// Seeds go through a seed sequence, so small or neighbouring seeds still start far apart.
class MathUtility {
 public:
  // Not used by any function; kept for callers that compare doubles.
  static constexpr double FloatingEqualityTolerance = 1e-10;

  // A draw with min <= n < max, or min when min == max. Throws std::invalid_argument when
  // min > max.
  static int NextRandom(int min, int max);
  // A draw with 0 <= n < max, or 0 when max == 0. Throws std::invalid_argument when max < 0.
  static int NextRandom(int max);
  // A uniform value in [0, 1], both ends included, in steps of 2^-24 (a float's mantissa).
  static float RandomValue();

  // k / mapToOne for a draw k in 0..mapToOne, both ends included. mapToOne must be positive.
  static float NextRandomZeroOne(int mapToOne);
  // k / mapToOne - 1 for a draw k in 0..2 * mapToOne. mapToOne must be positive.
  static float NextRandomMinusPlusOne(int mapToOne);
  // An index picked by weight with a uniform draw r in [0, 1]: the first index, zero weights
  // skipped, at which r <= the running sum; the last index when the weights add up to less.
  // The weights need not add up to 1; an empty list gives -1.
  static int RandomIndex(std::span<const float> probabilities);

  // (currentInput - inputRangeStart) / (inputRangeEnd - inputRangeStart), clamped to [0, 1] (0
  // for an empty input range), mapped onto the output range.
  static float Remap(float inputRangeStart, float inputRangeEnd, float currentInput,
                     float outputRangeStart, float outputRangeEnd);
  // val clamped to [0, max], divided by max.
  static float Percentage01(float val, float max);
  // baseFloat rounded (halves to even) to `decimals` decimal places; negative decimals round to
  // tens, hundreds... The rounded count of steps is a 32-bit int: beyond its range it stops at
  // the range's end, and a NaN counts as 0.
  static float TruncateFloat(float baseFloat, int decimals);
  // number^power by repeated multiplication; a negative power multiplies in 1 / number.
  static float IntPower(float number, int power);
  // min when f <= min, else max when f >= max, else f.
  static float Clamp(float f, float min, float max);
  // The largest element, starting from element 0. The list must not be empty.
  static float Max(std::span<const float> list);
  // The next velocity of a damped spring pulling toward equilibriumPosition over the current
  // frame step (seconds of scaled time).
  static glm::vec3 SpringVelocity(const glm::vec3& equilibriumPosition,
                                  const glm::vec3& currentPosition,
                                  const glm::vec3& currentVelocity, float bounciness, float damping,
                                  float scale = 1.0f);
  // The same over a given step, for callers outside the frame (and tests).
  static glm::vec3 SpringVelocity(const glm::vec3& equilibriumPosition,
                                  const glm::vec3& currentPosition,
                                  const glm::vec3& currentVelocity, float bounciness, float damping,
                                  float scale, float deltaTime);

  // Restarts the shared sequence from a fixed seed (repeatable headless runs).
  static void Seed(std::uint32_t seed);

 private:
  static std::mt19937& Random();
};

}  // namespace tarvo::Commons::Utility
