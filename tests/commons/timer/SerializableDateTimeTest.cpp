/*
 * Checks the 64-bit number in which SerializableDateTime keeps a moment: the tick count in the low
 * 62 bits and the kind in the top two. The table cases go both ways, from a DateTime to its number
 * and from the literal number back, so a mistake shared by both directions still shows. Plain
 * tests then cover the inputs that are refused and the replacing of a stored value.
 */
#include "commons/timer/SerializableDateTime.h"

#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tarvo::Commons::Utility {
namespace {

struct BinaryCase {
  const char* name;
  friend void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }
  DateTime value;
  std::int64_t binary;  // as .NET's DateTime.ToBinary writes it
};

class SerializableDateTimeTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(SerializableDateTimeTest, StoresTicksWithTheKindInTheTopBits) {
  const BinaryCase& c = GetParam();
  const SerializableDateTime stored(c.value);
  EXPECT_EQ(stored.BinaryValue(), c.binary);
  const SerializableDateTime loaded = SerializableDateTime::FromBinary(c.binary);
  EXPECT_EQ(loaded.Value().Ticks(), c.value.Ticks());
  EXPECT_EQ(loaded.Value().Kind(), c.value.Kind());
  EXPECT_EQ(loaded, stored);
}

// Kind 1 in the top two bits means Utc. Unspecified is 0 there, so such a number equals its bare
// ticks.
constexpr std::int64_t kUtcMarker = std::int64_t{1} << 62;

INSTANTIATE_TEST_SUITE_P(
    Moments, SerializableDateTimeTest,
    ::testing::Values(
        BinaryCase{"UtcNoon", DateTime::FromCivil(2024, 5, 1, 12, 0, 0, DateTimeKind::Utc),
                   638501616000000000 | kUtcMarker},
        BinaryCase{"UtcUnixEpoch", DateTime(DateTime::kUnixEpochTicks, DateTimeKind::Utc),
                   621355968000000000 | kUtcMarker},
        BinaryCase{"UtcLastTick", DateTime(DateTime::kMaxTicks, DateTimeKind::Utc),
                   DateTime::kMaxTicks | kUtcMarker},
        BinaryCase{"Unspecified", DateTime::FromCivil(2000, 1, 1), 630822816000000000},
        BinaryCase{"UnspecifiedYearOne", DateTime(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerializableDateTimeRulesTest, RefusesLocalValues) {
  EXPECT_THROW(SerializableDateTime(DateTime(1000, DateTimeKind::Local)), std::invalid_argument);
  // Kind 2 reaches the sign bit, so the shift is done unsigned and the cast result is negative.
  const auto localMarker = static_cast<std::int64_t>(std::uint64_t{2} << 62);
  EXPECT_THROW(SerializableDateTime::FromBinary(localMarker | 1000), std::invalid_argument);
  // The kind is valid here; the tick count, one past the last, causes the refusal.
  EXPECT_THROW(SerializableDateTime::FromBinary(kUtcMarker | (DateTime::kMaxTicks + 1)),
               std::invalid_argument);
}

TEST(SerializableDateTimeRulesTest, ValueCanBeReplaced) {
  SerializableDateTime stored;
  EXPECT_EQ(stored.Value(), DateTime());
  stored.SetValue(DateTime(42, DateTimeKind::Utc));
  EXPECT_EQ(stored.BinaryValue(), 42 | kUtcMarker);
  EXPECT_EQ(stored.Value().Kind(), DateTimeKind::Utc);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
