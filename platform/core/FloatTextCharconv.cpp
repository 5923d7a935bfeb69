/*
 * Writes the shortest digits with std::to_chars and returns only its end pointer, which is last
 * when the text does not fit.
 */
#include <charconv>

#include "platform/core/FloatText.h"

namespace platform {

char* ShortestText(char* first, char* last, double value) {
  return std::to_chars(first, last, value).ptr;
}

char* ShortestText(char* first, char* last, float value) {
  return std::to_chars(first, last, value).ptr;
}

char* ShortestScientificText(char* first, char* last, double value) {
  return std::to_chars(first, last, value, std::chars_format::scientific).ptr;
}

}  // namespace platform
