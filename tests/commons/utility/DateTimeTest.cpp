/*
 * Checks DateTime's tick arithmetic and the clocks that supply it. Civil dates are compared with
 * known tick counts, then limits, differences and kinds are covered. The clock tests swap a manual
 * clock in through a scope and read it back through WallClock::Current(), and bracket the real
 * clock between two system readings. Equality of two DateTime values ignores their kind, so the
 * kind is asserted separately wherever it matters.
 */
#include "commons/utility/DateTime.h"

#include <chrono>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "commons/utility/WallClock.h"

namespace tarvo::Commons::Utility {
namespace {

struct CivilCase {
  friend void PrintTo(const CivilCase& c, std::ostream* os) {
    *os << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
        << c.second;
  }
  // The fields are in the order the brace initialisers use, and PrintTo above shows them as a date
  // when a case fails.
  int year, month, day, hour, minute, second;
  std::int64_t ticks;  // as .NET's DateTime(...).Ticks gives them
};

class DateTimeCivilTest : public ::testing::TestWithParam<CivilCase> {};

TEST_P(DateTimeCivilTest, CountsTicksFromYearOne) {
  const CivilCase& c = GetParam();
  const DateTime t =
      DateTime::FromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second, DateTimeKind::Utc);
  EXPECT_EQ(t.Ticks(), c.ticks);
  EXPECT_EQ(t.Kind(), DateTimeKind::Utc);
}

// A tick is 100 ns, so a day has 864,000,000,000 of them. 1970-01-01 lies 719,162 days after
// 0001-01-01, which gives 621,355,968,000,000,000. The last row is the start of the calendar's
// final second: kMaxTicks is that second's last tick, 9,999,999 later.
INSTANTIATE_TEST_SUITE_P(KnownMoments, DateTimeCivilTest,
                         ::testing::Values(CivilCase{1, 1, 1, 0, 0, 0, 0},
                                           CivilCase{1970, 1, 1, 0, 0, 0, 621355968000000000},
                                           CivilCase{2000, 1, 1, 0, 0, 0, 630822816000000000},
                                           CivilCase{2024, 5, 1, 12, 0, 0, 638501616000000000},
                                           CivilCase{9999, 12, 31, 23, 59, 59,
                                                     DateTime::kMaxTicks - 9'999'999}));

// 2023 has no 29 February while 2024 does, so the first and last checks together pin the leap year
// rule. The result of AddTicks is held to the same range as a constructed value: one tick past the
// maximum throws.
TEST(DateTimeTest, RejectsMomentsOutsideTheCalendar) {
  EXPECT_THROW(DateTime::FromCivil(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::FromCivil(2024, 13, 1), std::out_of_range);
  EXPECT_THROW(DateTime::FromCivil(0, 1, 1), std::out_of_range);
  EXPECT_THROW(DateTime::FromCivil(2024, 1, 1, 24, 0, 0), std::out_of_range);
  EXPECT_THROW(DateTime(-1, DateTimeKind::Utc), std::out_of_range);
  EXPECT_THROW(DateTime(DateTime::kMaxTicks, DateTimeKind::Utc).AddTicks(1), std::out_of_range);
  EXPECT_NO_THROW(DateTime::FromCivil(2024, 2, 29));
}

TEST(DateTimeTest, DifferencesAreSignedAndIgnoreTheKind) {
  const DateTime noon = DateTime::FromCivil(2024, 5, 1, 12, 0, 0, DateTimeKind::Utc);
  // 30.25 s is 302,500,000 ticks, a whole number, so the differences below come back without
  // rounding.
  const DateTime later = noon.AddSeconds(30.25);
  EXPECT_DOUBLE_EQ(later.SecondsSince(noon), 30.25);
  EXPECT_DOUBLE_EQ(noon.SecondsSince(later), -30.25);
  EXPECT_DOUBLE_EQ(later.MillisecondsSince(noon), 30250.0);
  EXPECT_EQ(later.Kind(), DateTimeKind::Utc);
  EXPECT_LT(noon, later);
  // Same ticks with another kind still compare equal.
  EXPECT_EQ(noon, DateTime(noon.Ticks(), DateTimeKind::Local));
}

TEST(WallClockTest, ManualClockIsCurrentOnlyWithinItsScope) {
  // The second argument is the local offset in seconds: 7200 turns 12:00 UTC into 14:00 local
  // time.
  ManualWallClock manual(DateTime::FromCivil(2024, 5, 1, 12, 0, 0), 2 * 3600);
  {
    ScopedWallClock scope(manual);
    EXPECT_EQ(WallClock::Current().UtcNow(), DateTime::FromCivil(2024, 5, 1, 12, 0, 0));
    EXPECT_EQ(WallClock::Current().UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(WallClock::Current().Now(), DateTime::FromCivil(2024, 5, 1, 14, 0, 0));
    EXPECT_EQ(WallClock::Current().Now().Kind(), DateTimeKind::Local);
    // The scope refers to the manual clock itself, so advancing it shows through Current() at
    // once: 12:00:00 plus 90 s is 12:01:30.
    manual.AdvanceSeconds(90);
    EXPECT_EQ(WallClock::Current().UtcNow(), DateTime::FromCivil(2024, 5, 1, 12, 1, 30));
  }
  // Leaving the block ends the scope, after which the system clock is current again.
  EXPECT_NE(dynamic_cast<SystemWallClock*>(&WallClock::Current()), nullptr);
}

// The exact time cannot be predicted, so it is enclosed between two readings. The extra second
// allowed in the zone check covers the time passing between its two separate clock reads.
TEST(WallClockTest, SystemClockReadsTheSystemUtcTime) {
  using namespace std::chrono;
  const auto before = system_clock::now();
  const DateTime now = SystemWallClock().UtcNow();
  const auto after = system_clock::now();
  // The cast truncates to whole ticks and keeps the order of moments, so the bounds stay valid
  // even if all three readings fall within one tick.
  auto ticksOf = [](system_clock::time_point p) {
    return DateTime::kUnixEpochTicks +
           duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(p.time_since_epoch())
               .count();
  };
  EXPECT_GE(now.Ticks(), ticksOf(before));
  EXPECT_LE(now.Ticks(), ticksOf(after));
  EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
  // Local time is the same instant shifted by the zone offset, at most 14 hours either way.
  EXPECT_LE(std::abs(SystemWallClock().Now().SecondsSince(SystemWallClock().UtcNow())),
            14 * 3600 + 1);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
