#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commons/utility/MathUtility.h"

namespace tarvo::Commons::Utility {

// Functions on lists.
class ListExtensions {
 public:
  // Removes and returns the first element; the default value for an empty list.
  template <class T>
  static T Pop(std::vector<T>& list) {
    if (list.empty()) return T{};
    T first = std::move(list.front());
    list.erase(list.begin());
    return first;
  }

  // Fisher-Yates from the back on the shared random source: for n = count down to 2, swaps
  // element n - 1 with element NextRandom(n).
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    for (int n = static_cast<int>(list.size()); n > 1; --n) {
      const int k = MathUtility::NextRandom(n);
      using std::swap;
      swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n - 1)]);
    }
  }

  // Every element's text form (stream output), concatenated in order; no hashing.
  template <class T>
  static std::string HashData(const std::vector<T>& list) {
    std::ostringstream out;
    for (const T& element : list)
      out << element;
    return out.str();
  }
};

}  // namespace tarvo::Commons::Utility
