#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/FloatText.h"

namespace platform {
namespace {

// fmt's shortest forms (the same digits as std::to_chars), cut to the room there is.
template <class... T>
char* Write(char* first, char* last, const char* format, const T&... values) {
  const auto room = static_cast<std::size_t>(last - first);
  return fmt::format_to_n(first, room, fmt::runtime(format), values...).out;
}

}  // namespace

char* ShortestText(char* first, char* last, double value) {
  return Write(first, last, "{}", value);
}

char* ShortestText(char* first, char* last, float value) {
  return Write(first, last, "{}", value);
}

// fmt's "{:e}" keeps six digits; the shortest digits come from "{}", moved into exponent form
// when fmt wrote them positionally ("420.5" -> "4.205e+02").
char* ShortestScientificText(char* first, char* last, double value) {
  char text[64];
  char* end = Write(text, text + sizeof text, "{}", value);
  const std::string_view shortest(text, static_cast<std::size_t>(end - text));
  if (shortest.find_first_of("eni") != std::string_view::npos)  // exponent, inf, nan
    return Write(first, last, "{}", fmt::string_view(shortest.data(), shortest.size()));
  const bool negative = shortest.front() == '-';
  std::string digits;
  int point = -1;
  for (std::size_t i = negative ? 1 : 0; i < shortest.size(); ++i) {
    if (shortest[i] == '.')
      point = static_cast<int>(digits.size());
    else
      digits.push_back(shortest[i]);
  }
  if (point < 0) point = static_cast<int>(digits.size());
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
  if (lead == digits.size()) return Write(first, last, "{}e+00", negative ? "-0" : "0");
  int exponent = point - static_cast<int>(lead) - 1;
  std::string mantissa = digits.substr(lead);
  mantissa.erase(std::min(mantissa.find_last_not_of('0') + 1, mantissa.size()));
  if (mantissa.size() > 1) mantissa.insert(1, ".");
  return Write(first, last, "{}{}e{}{:02}", negative ? "-" : "", mantissa, exponent < 0 ? '-' : '+',
               exponent < 0 ? -exponent : exponent);
}

}  // namespace platform
