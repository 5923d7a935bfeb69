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
#include "platform/core/FloatText.h"

namespace tarvo::Commons::Utility {
namespace {

// A millisecond count as .NET's default number format prints it: the shortest digits that read
// back to the same value, in positional notation. That format switches to exponents only below
// 1e-5 or from 1e15 on, which no span between two calendar moments in ticks reaches. Appends to
// `out` and makes no other heap allocation.
void AppendDouble(double value, std::string& out) {
  std::array<char, 32> buffer{};
  char* end = platform::ShortestScientificText(buffer.data(), buffer.data() + buffer.size(), value);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) {  // inf, nan
    out.append(text);
    return;
  }
  const bool negative = text[0] == '-';
  std::array<char, 32> digitBuffer{};
  std::size_t count = 0;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digitBuffer[count++] = text[i];
  const std::string_view digits(digitBuffer.data(), count);
  if (digits == "0") {
    out.push_back('0');
    return;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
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
      out.append(digits.substr(0, whole));
      out.push_back('.');
      out.append(digits.substr(whole));
    }
  }
}

}  // namespace

std::string TVUtility::GenerateId() {
  std::string id;
  GenerateId(id);
  return id;
}

void TVUtility::GenerateId(std::string& out) {
  out.clear();
  std::array<char, 16> prefix{};
  const auto end =
      std::to_chars(prefix.data(), prefix.data() + prefix.size(), MathUtility::NextRandom(0, 10000))
          .ptr;
  out.append(prefix.data(), static_cast<std::size_t>(end - prefix.data()));
  // The difference of two local readings; the kinds do not take part.
  AppendDouble(WallClock::Current().Now().MillisecondsSince(epoch), out);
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
