/*
 * Turns one named analytics value into a typed variant and into text. Get reads the value fields
 * in a fixed order, text before integer before float, and reports its choice through the out
 * parameter. ValueToString switches on that reported type, so the type and the variant's
 * alternative must stay in step. ToString then puts the id in front.
 */
#include "commons/analytics/AnalyticsParameter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvo::Commons::Analytics {
namespace {

// Two decimals with group separators of three digits, as the "n2" number format prints.
std::string FormatN2(float value) {
  // Handled before formatting because snprintf prints these without a decimal point, and the
  // substr(dot) below would then throw.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The largest float needs 39 digits, so with sign, point, two decimals and terminator it takes
  // 44 bytes.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  std::string plain = buffer;
  const bool negative = plain.front() == '-';
  if (negative) plain.erase(0, 1);
  const std::size_t dot = plain.find('.');
  std::string digits = plain.substr(0, dot);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one at
    // i = 1 and at i = 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  // "-0.00" is printed without its sign.
  const bool zero = plain.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + grouped + plain.substr(dot);
}

}  // namespace

AnalyticsParameter::AnalyticsParameter(std::string id_, std::string value)
    : id(std::move(id_)), sValue(std::move(value)) {}
AnalyticsParameter::AnalyticsParameter(std::string id_, std::int32_t value)
    : id(std::move(id_)), iValue(value) {}
AnalyticsParameter::AnalyticsParameter(std::string id_, float value)
    : id(std::move(id_)), fValue(value) {}

AnalyticsValue AnalyticsParameter::Get(AnalyticsValueType& type) const {
  // An empty text counts as no value, even when it was passed to the text constructor.
  if (!sValue.empty()) {
    type = AnalyticsValueType::Text;
    return sValue;
  }
  if (iValue) {
    type = AnalyticsValueType::Integer;
    return *iValue;
  }
  if (fValue) {
    type = AnalyticsValueType::Float;
    return *fValue;
  }
  type = AnalyticsValueType::Object;
  return std::monostate{};
}

bool AnalyticsParameter::HasValue() const {
  return !sValue.empty() || iValue.has_value() || fValue.has_value();
}

std::string AnalyticsParameter::ValueToString() const {
  AnalyticsValueType type{};
  const AnalyticsValue value = Get(type);
  switch (type) {
    case AnalyticsValueType::Text:
      return std::get<std::string>(value);
    case AnalyticsValueType::Integer:
      return std::to_string(std::get<std::int32_t>(value));
    case AnalyticsValueType::Float:
      return FormatN2(std::get<float>(value));
    case AnalyticsValueType::Object:
      break;
  }
  return "Null";
}

std::string AnalyticsParameter::ToString() const {
  return id + " :: " + ValueToString();
}

}  // namespace tarvo::Commons::Analytics
