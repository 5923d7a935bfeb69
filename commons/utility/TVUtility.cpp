#include "commons/utility/TVUtility.h"

#include <array>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commons/utility/MathUtility.h"
#include "commons/utility/WallClock.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Utility {
namespace {

// A millisecond count as .NET's default number format prints it: the shortest digits that read
// back to the same value, in positional notation. That format switches to exponents only below
// 1e-5 or from 1e15 on, which no span between two calendar moments in ticks reaches.
std::string FormatDouble(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);  // inf, nan
  const bool negative = text[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits.push_back(text[i]);
  if (digits == "0") return "0";
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  std::string out;
  if (negative) out.push_back('-');
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out.append(digits);
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out.push_back('.');
      out.append(digits, whole);
    }
  }
  return out;
}

}  // namespace

std::string TVUtility::GenerateId() {
  std::string id = std::to_string(MathUtility::NextRandom(0, 10000));
  // The difference of two local readings; the kinds do not take part.
  const double milliseconds = WallClock::Current().Now().MillisecondsSince(epoch);
  return id + FormatDouble(milliseconds);
}

long long TVUtility::ParseEnumValue(std::type_index type, const std::string& value) {
  const platform::content::TypeInfo* info = platform::content::TypeRegistry::Global().Find(type);
  if (info == nullptr || info->kind != platform::content::TypeKind::Enum)
    throw std::logic_error("ParseEnum: the enumeration type is not registered");
  auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  for (const auto& [name, number] : info->enumMembers)
    if (sameIgnoringCase(name, value)) return number;
  throw std::invalid_argument("ParseEnum: '" + value + "' is not a member of " + info->fullName);
}

}  // namespace tarvo::Commons::Utility
