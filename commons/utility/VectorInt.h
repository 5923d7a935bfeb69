/*
 * Provides integer vectors of two and three components as plain values that can be compared,
 * added, subtracted and used as keys in unordered containers. The std::hash specializations at the
 * end forward to GetHashCode, which reads the same components as operator==, so equal vectors get
 * equal hashes.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::Commons::Utility {

// Integer grid vectors.
struct VectorInt2 {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr VectorInt2() = default;
  constexpr VectorInt2(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

  // Sum of the absolute component differences.
  static std::int32_t Manhattan(const VectorInt2& a, const VectorInt2& b);
  // "(x, y)", integers in decimal.
  std::string ToString() const;
  // x XOR y.
  std::int32_t GetHashCode() const { return x ^ y; }

  // Compares every component, and C++20 derives != from it. A component added later joins this
  // comparison by itself but must be added to GetHashCode by hand.
  constexpr bool operator==(const VectorInt2&) const = default;
  // Plain signed arithmetic: each resulting component must fit in 32 bits.
  constexpr VectorInt2 operator+(const VectorInt2& o) const { return {x + o.x, y + o.y}; }
  constexpr VectorInt2 operator-(const VectorInt2& o) const { return {x - o.x, y - o.y}; }
};

struct VectorInt3 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  constexpr VectorInt3() = default;
  constexpr VectorInt3(std::int32_t x_, std::int32_t y_, std::int32_t z_) : x(x_), y(y_), z(z_) {}

  // Sum of the absolute differences on the three axes: (0, 0, 0) to (1, -2, 3) gives 6.
  static std::int32_t Manhattan(const VectorInt3& a, const VectorInt3& b);
  // "(x, y, z)", integers in decimal.
  std::string ToString() const;
  // x XOR y XOR z.
  std::int32_t GetHashCode() const { return x ^ y ^ z; }

  constexpr bool operator==(const VectorInt3&) const = default;
  constexpr VectorInt3 operator+(const VectorInt3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr VectorInt3 operator-(const VectorInt3& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

}  // namespace tarvo::Commons::Utility

template <>
struct std::hash<tarvo::Commons::Utility::VectorInt2> {
  std::size_t operator()(const tarvo::Commons::Utility::VectorInt2& v) const noexcept {
    // Going through uint32_t prevents sign extension where size_t is wider: (1, -2) has hash code
    // -1 and yields 4294967295.
    return static_cast<std::size_t>(static_cast<std::uint32_t>(v.GetHashCode()));
  }
};

template <>
struct std::hash<tarvo::Commons::Utility::VectorInt3> {
  std::size_t operator()(const tarvo::Commons::Utility::VectorInt3& v) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(v.GetHashCode()));
  }
};
