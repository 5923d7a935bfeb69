#pragma once

#include <compare>
#include <cstdint>

namespace tarvo::Commons::Utility {

// Which clock a DateTime was read from. The numbers are the ones the save format stores.
enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A calendar moment: 100-nanosecond ticks since 0001-01-01 00:00:00 of the proleptic Gregorian
// calendar, plus its kind. Comparison and arithmetic look at the ticks only, so a local and a
// UTC value with the same ticks compare equal (the save format's producer behaves the same way).
class DateTime {
 public:
  static constexpr std::int64_t kTicksPerMillisecond = 10'000;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;
  // 9999-12-31 23:59:59.9999999
  static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
  // 1970-01-01 00:00:00
  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;
  // Throws std::out_of_range when ticks lie outside 0..kMaxTicks.
  constexpr DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > kMaxTicks) ThrowOutOfCalendar(ticks);
  }

  // Throws std::out_of_range for a date or time of day that does not exist, or a year outside
  // 1..9999.
  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, DateTimeKind kind = DateTimeKind::Unspecified);

  std::int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }

  // Same kind; throws std::out_of_range when the result leaves the calendar.
  DateTime AddSeconds(double seconds) const;
  DateTime AddTicks(std::int64_t ticks) const;

  // Seconds from `earlier` to this moment; negative when `earlier` lies after it.
  double SecondsSince(const DateTime& earlier) const;
  double MillisecondsSince(const DateTime& earlier) const;

  friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

 private:
  [[noreturn]] static void ThrowOutOfCalendar(std::int64_t ticks);

  std::int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace tarvo::Commons::Utility
