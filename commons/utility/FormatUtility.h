#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::Commons::Utility {

// String checks. A missing string is std::nullopt or a null pointer; lengths count UTF-16 code
// units of the UTF-8 text, as the platforms' text fields do. No limit is built in.
class FormatUtility {
 public:
  // True when missing, or when only white space remains after trimming.
  static bool IsNullOrEmptyString(const char* value);
  static bool IsNullOrEmptyString(std::string_view value);
  static bool IsNullOrEmptyString(const std::string& value) {
    return IsNullOrEmptyString(std::string_view(value));
  }
  static bool IsNullOrEmptyString(const std::optional<std::string>& value);
  // The value, or the empty string when missing.
  static std::string ReturnEmptyStringIfNull(const char* value);
  static std::string ReturnEmptyStringIfNull(const std::optional<std::string>& value);

  // minLength <= length <= maxLength; no other rule.
  static bool IsUsernameValid(std::string_view username, int minLength, int maxLength);
  // No space character and length >= minLength.
  static bool IsPasswordValid(std::string_view password, int minLength);
  static bool IsLengthEqualOrLongerThan(std::string_view s, int minLength);
  static bool IsLengthEqualOrShorterThan(std::string_view s, int maxLength);
  static bool IsLengthBetweenLimits(std::string_view s, int minLength, int maxLength);

  // UTF-16 code units of UTF-8 text: one per code point, two above U+FFFF.
  static int Utf16Length(std::string_view s);
};

}  // namespace tarvo::Commons::Utility
