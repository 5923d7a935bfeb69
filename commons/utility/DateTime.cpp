/*
 * Turns civil dates into tick counts and does arithmetic on them. New moments go through the
 * two-argument constructor, whose range check calls ThrowOutOfCalendar, so a result outside the
 * calendar throws instead of being stored. Differences come back as plain doubles and may be
 * negative.
 */
#include "commons/utility/DateTime.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tarvo::Commons::Utility {
namespace {
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kDaysBeforeUnixEpoch = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;
}  // namespace

void DateTime::ThrowOutOfCalendar(std::int64_t ticks) {
  throw std::out_of_range("DateTime: ticks " + std::to_string(ticks) + " lie outside the calendar");
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                             DateTimeKind kind) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year},
                            std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 throws.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || !date.ok())
    throw std::out_of_range("DateTime: " + std::to_string(year) + "-" + std::to_string(month) +
                            "-" + std::to_string(day) + " is not a calendar date");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw std::out_of_range("DateTime: " + std::to_string(hour) + ":" + std::to_string(minute) +
                            ":" + std::to_string(second) + " is not a time of day");
  // The day count is negative before 1970, and the offset of 719162 days moves it to the
  // calendar's start: 0001-01-01 gives -719162 + 719162 = 0.
  const std::int64_t days = sys_days{date}.time_since_epoch().count() + kDaysBeforeUnixEpoch;
  const std::int64_t seconds = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  return DateTime(days * kTicksPerDay + seconds * kTicksPerSecond, kind);
}

DateTime DateTime::AddSeconds(double seconds) const {
  // Rounds to the nearest tick, so 1.5 s becomes 15,000,000 ticks.
  return AddTicks(static_cast<std::int64_t>(std::llround(seconds * kTicksPerSecond)));
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
  return DateTime(ticks_ + ticks, kind_);
}

double DateTime::SecondsSince(const DateTime& earlier) const {
  // The subtraction is done on integers first. Present-day tick counts exceed 2^53, so converting
  // each one to double beforehand would lose single ticks.
  return static_cast<double>(ticks_ - earlier.ticks_) / kTicksPerSecond;
}

double DateTime::MillisecondsSince(const DateTime& earlier) const {
  return static_cast<double>(ticks_ - earlier.ticks_) / kTicksPerMillisecond;
}

}  // namespace tarvo::Commons::Utility
