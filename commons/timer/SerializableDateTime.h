#pragma once

#include <cstdint>

#include "commons/utility/DateTime.h"

namespace tarvo::Commons::Utility {

// A date-time as one storable 64-bit integer: the ticks in the low 62 bits, the kind in the top
// two (0 unspecified, 1 UTC), as .NET's DateTime.ToBinary writes them. Local values are not
// storable this way without a time-zone database, so they are refused: store UTC.
class SerializableDateTime {
 public:
  static constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
  static constexpr int kKindShift = 62;

  SerializableDateTime() = default;
  // Throws std::invalid_argument for a value of kind Local.
  explicit SerializableDateTime(DateTime value) { SetValue(value); }
  // Throws std::invalid_argument for a local kind marker or ticks outside the calendar.
  static SerializableDateTime FromBinary(std::int64_t binaryValue);

  DateTime Value() const;
  // Throws std::invalid_argument for a value of kind Local.
  void SetValue(DateTime value);

  std::int64_t BinaryValue() const { return binaryValue; }

  friend bool operator==(const SerializableDateTime&, const SerializableDateTime&) = default;

 private:
  std::int64_t binaryValue = 0;
};

}  // namespace tarvo::Commons::Utility
