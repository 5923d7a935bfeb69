/*
 * Checks text for blankness and length without changing it. The pointer and optional overloads
 * deal with a missing value first and then share the string_view scan. Every length rule rests on
 * Utf16Length, so the limits count UTF-16 units, not bytes.
 */
#include "commons/utility/FormatUtility.h"

namespace tarvo::Commons::Utility {
namespace {
// Independent of the locale, and fine with negative char values, which std::isspace does not
// accept. A non-ASCII space such as U+00A0 counts as text.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

bool FormatUtility::IsNullOrEmptyString(const char* value) {
  // The null test must come first: building a string_view from a null pointer is undefined.
  return value == nullptr || IsNullOrEmptyString(std::string_view(value));
}

bool FormatUtility::IsNullOrEmptyString(std::string_view value) {
  for (char c : value)
    if (!IsAsciiSpace(c)) return false;
  return true;
}

bool FormatUtility::IsNullOrEmptyString(const std::optional<std::string>& value) {
  return !value.has_value() || IsNullOrEmptyString(std::string_view(*value));
}

std::string FormatUtility::ReturnEmptyStringIfNull(const char* value) {
  return value == nullptr ? std::string() : std::string(value);
}

std::string FormatUtility::ReturnEmptyStringIfNull(const std::optional<std::string>& value) {
  return value.value_or(std::string());
}

int FormatUtility::Utf16Length(std::string_view s) {
  int units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // Lead bytes from 0xF0 start four-byte sequences, which need a surrogate pair in UTF-16.
    // U+00E9 (C3 A9) counts 1 and U+1F600 (F0 9F 98 80) counts 2.
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool FormatUtility::IsUsernameValid(std::string_view username, int minLength, int maxLength) {
  return IsLengthBetweenLimits(username, minLength, maxLength);
}

bool FormatUtility::IsPasswordValid(std::string_view password, int minLength) {
  // Only the plain space U+0020 is refused; a tab passes.
  return password.find(' ') == std::string_view::npos &&
         IsLengthEqualOrLongerThan(password, minLength);
}

bool FormatUtility::IsLengthEqualOrLongerThan(std::string_view s, int minLength) {
  return Utf16Length(s) >= minLength;
}

bool FormatUtility::IsLengthEqualOrShorterThan(std::string_view s, int maxLength) {
  return Utf16Length(s) <= maxLength;
}

bool FormatUtility::IsLengthBetweenLimits(std::string_view s, int minLength, int maxLength) {
  const int length = Utf16Length(s);
  // Both limits are inclusive; with minLength above maxLength nothing passes.
  return minLength <= length && length <= maxLength;
}

}  // namespace tarvo::Commons::Utility
