/*
 * Holds the grid vectors' distance and text functions, which work on their arguments alone.
 */
#include "commons/utility/VectorInt.h"

#include <cstdlib>

namespace tarvo::Commons::Utility {

std::int32_t VectorInt2::Manhattan(const VectorInt2& a, const VectorInt2& b) {
  // From (1, 2) to (4, -2) this gives 3 + 4 = 7. The differences and their sum must fit in 32
  // bits.
  return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

std::string VectorInt2::ToString() const {
  std::string text = "(";
  text += std::to_string(x);
  text += ", ";
  text += std::to_string(y);
  text += ")";
  return text;
}

std::int32_t VectorInt3::Manhattan(const VectorInt3& a, const VectorInt3& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

std::string VectorInt3::ToString() const {
  std::string text = "(";
  text += std::to_string(x);
  text += ", ";
  text += std::to_string(y);
  text += ", ";
  text += std::to_string(z);
  text += ")";
  return text;
}

}  // namespace tarvo::Commons::Utility
