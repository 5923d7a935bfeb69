/*
 * Supplies the current date and time through one replaceable clock shared by the whole process.
 * Current() picks the installed clock or falls back to the system one, while SetCurrent and
 * ScopedWallClock change which is installed. Local time is formed by shifting UTC ticks and
 * marking the result as Local.
 */
#include "commons/utility/WallClock.h"

#include <chrono>
#include <ctime>

#include "platform/time/Time.h"

namespace tarvo::Commons::Utility {
namespace {
// Not owned. Null means the system clock is in use.
WallClock* gOverride = nullptr;

std::int64_t SystemUtcTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, DateTime::kTicksPerSecond>>;
  const auto sinceUnixEpoch =
      std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return DateTime::kUnixEpochTicks + sinceUnixEpoch.count();
}
}  // namespace

WallClock& WallClock::Current() {
  static SystemWallClock system;
  return gOverride != nullptr ? *gOverride : system;
}

void WallClock::SetCurrent(WallClock* clock) {
  gOverride = clock;
}

DateTime SystemWallClock::UtcNow() const {
  return DateTime(SystemUtcTicks(), DateTimeKind::Utc);
}

DateTime SystemWallClock::Now() const {
  const std::int64_t utcTicks = SystemUtcTicks();
  // Whole seconds serve only to look up the zone offset; the fraction survives because the offset
  // is added to utcTicks.
  const std::time_t seconds =
      static_cast<std::time_t>((utcTicks - DateTime::kUnixEpochTicks) / DateTime::kTicksPerSecond);
  std::tm local{};
  localtime_r(&seconds, &local);
  return DateTime(utcTicks + static_cast<std::int64_t>(local.tm_gmtoff) * DateTime::kTicksPerSecond,
                  DateTimeKind::Local);
}

// Only the ticks are taken: the kind becomes Utc without any conversion, whatever the argument's
// kind was.
ManualWallClock::ManualWallClock(DateTime utcNow, std::int64_t localOffsetSeconds)
    : utcNow_(utcNow.Ticks(), DateTimeKind::Utc), localOffsetSeconds_(localOffsetSeconds) {}

void ManualWallClock::SetUtcNow(DateTime utcNow) {
  utcNow_ = DateTime(utcNow.Ticks(), DateTimeKind::Utc);
}

DateTime ManualWallClock::Now() const {
  return DateTime(utcNow_.Ticks() + localOffsetSeconds_ * DateTime::kTicksPerSecond,
                  DateTimeKind::Local);
}

// The old pointer is saved before the body replaces it. Nested scopes must end in reverse order,
// or a clock that is already gone could be restored.
ScopedWallClock::ScopedWallClock(WallClock& clock) : previous_(gOverride) {
  WallClock::SetCurrent(&clock);
}

ScopedWallClock::~ScopedWallClock() {
  WallClock::SetCurrent(previous_);
}

DateTime RunWallClock::UtcNow() const {
  return utcStart_.AddSeconds(platform::Time::RealtimeSinceStartup());
}

DateTime RunWallClock::Now() const {
  const DateTime utc = UtcNow();
  // Same ticks as UTC, relabelled Local, so the machine's time zone has no influence.
  return DateTime(utc.Ticks(), DateTimeKind::Local);
}

}  // namespace tarvo::Commons::Utility
