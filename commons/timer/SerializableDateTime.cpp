/*
 * Packs a date-time and its kind into one integer and unpacks it again. FromBinary and SetValue
 * check what comes in, which lets Value decode without checks of its own.
 */
#include "commons/timer/SerializableDateTime.h"

#include <stdexcept>
#include <string>

namespace tarvo::Commons::Utility {

SerializableDateTime SerializableDateTime::FromBinary(std::int64_t binaryValue) {
  // Unsigned, so that the shift brings in zeros. A negative input has its top bit set, yields kind
  // 2 or 3 and is refused below.
  const auto bits = static_cast<std::uint64_t>(binaryValue);
  const auto kind = bits >> kKindShift;
  if (kind > static_cast<std::uint64_t>(DateTimeKind::Utc))
    throw std::invalid_argument("SerializableDateTime: binary value " +
                                std::to_string(binaryValue) + " holds a local time");
  const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
  if (ticks > DateTime::kMaxTicks)
    throw std::invalid_argument("SerializableDateTime: binary value " +
                                std::to_string(binaryValue) + " lies outside the calendar");
  SerializableDateTime out;
  out.binaryValue = binaryValue;
  return out;
}

DateTime SerializableDateTime::Value() const {
  const auto bits = static_cast<std::uint64_t>(binaryValue);
  return DateTime(static_cast<std::int64_t>(bits & kTicksMask),
                  static_cast<DateTimeKind>(bits >> kKindShift));
}

void SerializableDateTime::SetValue(DateTime value) {
  // Throws before anything is written, so the earlier value survives a refusal.
  if (value.Kind() == DateTimeKind::Local)
    throw std::invalid_argument("SerializableDateTime: a local time cannot be stored; use UTC");
  const auto kind = static_cast<std::uint64_t>(value.Kind()) << kKindShift;
  // The OR works because ticks stay below bit 62: 5 ticks in UTC become 2^62 + 5.
  binaryValue = static_cast<std::int64_t>(static_cast<std::uint64_t>(value.Ticks()) | kind);
}

}  // namespace tarvo::Commons::Utility
