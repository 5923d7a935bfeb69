#include "commons/utility/MathUtility.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/time/Time.h"

namespace tarvo::Commons::Utility {

namespace {

// A linear congruential engine seeded with a small integer starts near zero (seeds 1 to 30 all
// give 0 as the first draw below 2); a Mersenne twister filled through a seed sequence does not.
std::mt19937 Seeded(std::uint64_t seed) {
  // Seed sequence elements are 32 bits wide, so the seed is passed as two halves to keep the upper
  // bits of a clock count.
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
  return std::mt19937(sequence);
}

// A float holds each integer up to 2^24 exactly, so converting a draw to float loses nothing.
constexpr int kUnitSteps = 1 << 24;
// The engine's tolerance for "approximately equal" floats.
constexpr float kApproximatelyZero = 1e-6f;

void RequirePositive(int mapToOne, const char* what) {
  if (mapToOne <= 0)
    throw std::invalid_argument(std::string(what) + ": mapToOne (" + std::to_string(mapToOne) +
                                ") must be positive");
}

// A whole number in [min, min + range) from the engine, the same in every build: the standard
// distributions are each C++ library's own (libstdc++ and libc++ map one engine output to
// different numbers, so the browser build would play another game). This is Lemire's
// multiply-and-reject (2019), which is also what GCC's library does with a 32-bit engine, so
// the desktop's draws are unchanged. `range` is at least 1.
int UniformDraw(std::mt19937& random, int min, std::uint32_t range) {
  std::uint64_t product = static_cast<std::uint64_t>(random()) * range;
  auto low = static_cast<std::uint32_t>(product);
  if (low < range) {
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(random()) * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::uint32_t>(min) +
                          static_cast<std::uint32_t>(product >> 32));
}

}  // namespace

std::mt19937& MathUtility::Random() {
  static std::mt19937 random = Seeded(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return random;
}

void MathUtility::Seed(std::uint32_t seed) {
  // Random() may first build the clock-seeded generator here; the assignment then replaces its
  // whole state.
  Random() = Seeded(seed);
}

int MathUtility::NextRandom(int min, int max) {
  if (min > max)
    throw std::invalid_argument("NextRandom: min (" + std::to_string(min) +
                                ") is greater than max (" + std::to_string(max) + ")");
  if (min == max) return min;
  return UniformDraw(Random(), min,
                     static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min));
}

int MathUtility::NextRandom(int max) {
  if (max < 0)
    throw std::invalid_argument("NextRandom: max (" + std::to_string(max) + ") is negative");
  return NextRandom(0, max);
}

float MathUtility::RandomValue() {
  // The + 1 makes the top draw 2^24 reachable, and so the value 1.
  return static_cast<float>(NextRandom(0, kUnitSteps + 1)) / static_cast<float>(kUnitSteps);
}

float MathUtility::NextRandomZeroOne(int mapToOne) {
  RequirePositive(mapToOne, "NextRandomZeroOne");
  return static_cast<float>(NextRandom(0, mapToOne + 1)) / static_cast<float>(mapToOne);
}

float MathUtility::NextRandomMinusPlusOne(int mapToOne) {
  RequirePositive(mapToOne, "NextRandomMinusPlusOne");
  // With mapToOne = 2 the draws 0..4 become -1, -0.5, 0, 0.5 and 1.
  return static_cast<float>(NextRandom(0, 2 * mapToOne + 1)) / static_cast<float>(mapToOne) - 1.0f;
}

int MathUtility::RandomIndex(std::span<const float> probabilities) {
  if (probabilities.empty()) return -1;
  const float r = RandomValue();
  float sum = 0.0f;
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    // Without this skip, r = 0 would satisfy r <= 0 and pick a leading zero weight. For {0, 0.3,
    // 0.7}, r = 0 gives index 1; r = 0.5 passes the sum 0.3 and stops at index 2.
    if (std::fabs(probabilities[i]) < kApproximatelyZero) continue;
    sum += probabilities[i];
    if (r <= sum) return static_cast<int>(i);
  }
  return static_cast<int>(probabilities.size()) - 1;
}

float MathUtility::Remap(float inputRangeStart, float inputRangeEnd, float currentInput,
                         float outputRangeStart, float outputRangeEnd) {
  const float range = inputRangeEnd - inputRangeStart;
  // Dividing by the signed range lets a reversed input range work: from 10 to 0, input 7.5 gives t
  // = -2.5 / -10 = 0.25. The zero test prevents a division by zero.
  const float t =
      range == 0.0f ? 0.0f : Clamp((currentInput - inputRangeStart) / range, 0.0f, 1.0f);
  return outputRangeStart + (outputRangeEnd - outputRangeStart) * t;
}

float MathUtility::Percentage01(float val, float max) {
  return Clamp(val, 0.0f, max) / max;
}

float MathUtility::TruncateFloat(float baseFloat, int decimals) {
  float scale = 1.0f;
  for (int i = 0; i < decimals; ++i)
    scale *= 10.0f;
  for (int i = 0; i > decimals; --i)
    scale *= 0.1f;
  // The nearest integer saturates at the ends of the 32-bit range (the float range ends at the
  // largest float below 2^31), and a NaN, which has no nearest integer, gives 0: converting an
  // out-of-range float to an int is undefined.
  constexpr float kLowest = -2147483648.0f;
  constexpr float kHighest = 2147483520.0f;
  const float nearest = std::nearbyint(scale * baseFloat);
  const auto rounded =
      std::isnan(nearest) ? 0 : static_cast<std::int32_t>(std::clamp(nearest, kLowest, kHighest));
  return static_cast<float>(rounded) / scale;
}

float MathUtility::IntPower(float number, int power) {
  float result = 1.0f;
  if (power >= 0) {
    for (int i = 0; i < power; ++i)
      result *= number;
  } else {
    // For number 2 and power -2 this multiplies 0.5 * 0.5 = 0.25. A power of 0 takes the other
    // branch and gives 1 for any number.
    const float inverse = 1.0f / number;
    for (int i = 0; i < -power; ++i)
      result *= inverse;
  }
  return result;
}

float MathUtility::Clamp(float f, float min, float max) {
  // The lower bound is tested first, so min wins if the bounds are crossed: Clamp(5, 10, 0) gives
  // 10. NaN fails both tests and comes back unchanged.
  if (f <= min) return min;
  if (f >= max) return max;
  return f;
}

float MathUtility::Max(std::span<const float> list) {
  if (list.empty()) throw std::invalid_argument("Max: the list is empty");
  float best = list[0];
  for (float v : list)
    if (v > best) best = v;
  return best;
}

glm::vec3 MathUtility::SpringVelocity(const glm::vec3& equilibriumPosition,
                                      const glm::vec3& currentPosition,
                                      const glm::vec3& currentVelocity, float bounciness,
                                      float damping, float scale) {
  return SpringVelocity(equilibriumPosition, currentPosition, currentVelocity, bounciness, damping,
                        scale, platform::Time::DeltaTime());
}

glm::vec3 MathUtility::SpringVelocity(const glm::vec3& equilibriumPosition,
                                      const glm::vec3& currentPosition,
                                      const glm::vec3& currentVelocity, float bounciness,
                                      float damping, float scale, float deltaTime) {
  // The pull grows with the distance from equilibrium, and damping then scales the whole new
  // velocity. At rest, 2 units away, with scale 1, bounciness 10, damping 1 and a 0.1 s step: (0 -
  // 2 * 1) * 0.9 = -1.8. The factor turns negative once deltaTime * damping exceeds 1, which
  // reverses the velocity. Moving the position is left to the caller.
  return (currentVelocity -
          (currentPosition - equilibriumPosition) * scale * (deltaTime * bounciness)) *
         (1.0f - deltaTime * damping);
}

}  // namespace tarvo::Commons::Utility
