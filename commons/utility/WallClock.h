#pragma once

#include <cstdint>

#include "commons/utility/DateTime.h"

namespace tarvo::Commons::Utility {

// The calendar clock of the device. Code that needs "now" as a date asks WallClock::Current(),
// so tests can put a hand-set clock in its place.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Now in UTC (kind Utc).
  virtual DateTime UtcNow() const = 0;
  // Now in the device's local calendar time (kind Local).
  virtual DateTime Now() const = 0;

  // The clock in use: the system clock unless one was put in its place.
  static WallClock& Current();
  // Puts `clock` in place (not owned; it must outlive its use). nullptr restores the system clock.
  static void SetCurrent(WallClock* clock);
};

class SystemWallClock final : public WallClock {
 public:
  DateTime UtcNow() const override;
  DateTime Now() const override;
};

// A clock that shows what it was set to; it moves only when told.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(DateTime utcNow, std::int64_t localOffsetSeconds = 0);

  DateTime UtcNow() const override { return utcNow_; }
  DateTime Now() const override;

  void SetUtcNow(DateTime utcNow);
  void AdvanceSeconds(double seconds) { utcNow_ = utcNow_.AddSeconds(seconds); }
  // Local time = UTC + offset.
  void SetLocalOffsetSeconds(std::int64_t seconds) { localOffsetSeconds_ = seconds; }

 private:
  DateTime utcNow_;
  std::int64_t localOffsetSeconds_;
};

// The calendar of a run on the virtual clock: `utcStart` plus the current engine's real time since
// start-up, local time equal to UTC. Dates read from it (timer ids among them) repeat run for run.
class RunWallClock final : public WallClock {
 public:
  explicit RunWallClock(DateTime utcStart) : utcStart_(utcStart) {}

  DateTime UtcNow() const override;
  DateTime Now() const override;

 private:
  DateTime utcStart_;
};

// Puts a clock in place for the lifetime of the scope, then restores the previous one.
class ScopedWallClock {
 public:
  explicit ScopedWallClock(WallClock& clock);
  ~ScopedWallClock();
  ScopedWallClock(const ScopedWallClock&) = delete;
  ScopedWallClock& operator=(const ScopedWallClock&) = delete;

 private:
  WallClock* previous_;
};

}  // namespace tarvo::Commons::Utility
