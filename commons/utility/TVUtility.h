#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeindex>

#include "commons/utility/DateTime.h"

namespace tarvo::Commons::Utility {

// Identifiers and reference dates of the library.
class TVUtility {
 public:
  // 1970-01-01 00:00:00 UTC.
  static constexpr DateTime unixEpoch{DateTime::kUnixEpochTicks, DateTimeKind::Utc};

  // A fresh identifier: a random number 0..9999 followed, with no separator, by the
  // milliseconds from 2012-09-05 00:00:00 to the current local time (shortest round-trip
  // text of a double). Unique in practice only: two ids made in the same millisecond differ
  // only when their random prefixes do.
  static std::string GenerateId();
  // The same, written over `out`: no allocation when `out` has room for kIdCapacity characters.
  static void GenerateId(std::string& out);
  // Room for an identifier of these times: 4 digits, then at most 17 digits, a sign and a point.
  static constexpr std::size_t kIdCapacity = 32;

  // The member of E whose name equals `value` ignoring letter case. E must be registered
  // with the content type registry (which knows the member names). Throws
  // std::invalid_argument when no member matches, std::logic_error when E is not registered.
  template <class E>
  static E ParseEnum(const std::string& value) {
    static_assert(std::is_enum_v<E>);
    return static_cast<E>(ParseEnumValue(std::type_index(typeid(E)), value));
  }

 private:
  static long long ParseEnumValue(std::type_index type, const std::string& value);

  // 2012-09-05 00:00:00, local calendar time without a zone.
  static constexpr DateTime epoch{634'824'000'000'000'000, DateTimeKind::Unspecified};
};

}  // namespace tarvo::Commons::Utility
