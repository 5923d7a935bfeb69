#include "commons/utility/TVUtility.h"

#include <charconv>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/utility/MathUtility.h"
#include "commons/utility/WallClock.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Commons::Utility {
namespace {

// The random prefix of an id whose time suffix is known; -1 when the id does not end with it or
// the prefix is not a number 0..9999.
int RandomPrefix(const std::string& id, const std::string& suffix) {
  if (id.size() <= suffix.size() || id.compare(id.size() - suffix.size(), suffix.size(), suffix))
    return -1;
  const std::string prefix = id.substr(0, id.size() - suffix.size());
  int value = -1;
  const auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
  if (error != std::errc() || end != prefix.data() + prefix.size()) return -1;
  if (prefix != std::to_string(value) || value < 0 || value > 9999) return -1;
  return value;
}

struct IdCase {
  const char* name;
  friend void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }
  DateTime utcNow;
  std::int64_t localOffsetSeconds;
  std::string suffix;  // milliseconds from 2012-09-05 00:00:00 local time, as printed
};

class GenerateIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(GenerateIdTest, RandomPrefixThenLocalMillisecondsSinceTheEpoch) {
  const IdCase& c = GetParam();
  ManualWallClock clock(c.utcNow, c.localOffsetSeconds);
  ScopedWallClock scope(clock);
  std::set<int> prefixes;
  for (int i = 0; i < 200; ++i) {
    const std::string id = TVUtility::GenerateId();
    const int prefix = RandomPrefix(id, c.suffix);
    ASSERT_GE(prefix, 0) << id << " does not end with " << c.suffix;
    prefixes.insert(prefix);
  }
  // 200 draws from 10000 values: all equal would mean the prefix is not random.
  EXPECT_GT(prefixes.size(), 150u);
}

// The timer service writes ids over the texts of timers it reuses.
TEST_P(GenerateIdTest, WrittenOverATextWithRoomItIsTheSameIdAndAllocatesNothing) {
  const IdCase& c = GetParam();
  ManualWallClock clock(c.utcNow, c.localOffsetSeconds);
  ScopedWallClock scope(clock);
  MathUtility::Seed(7);
  const std::string made = TVUtility::GenerateId();
  std::string written = "an earlier id, longer than any";
  written.reserve(TVUtility::kIdCapacity);
  MathUtility::Seed(7);
  const std::size_t before = vantor::testing::AllocationCount();
  TVUtility::GenerateId(written);
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_EQ(written, made);
  EXPECT_GE(RandomPrefix(written, c.suffix), 0) << written;
}

const DateTime kEpoch = DateTime::FromCivil(2012, 9, 5);

INSTANTIATE_TEST_SUITE_P(
    Moments, GenerateIdTest,
    ::testing::Values(IdCase{"WholeMilliseconds", kEpoch.AddSeconds(60), 0, "60000"},
                      IdCase{"Fraction", kEpoch.AddTicks(12'345'000), 0, "1234.5"},
                      IdCase{"OneTick", kEpoch.AddTicks(1), 0, "0.0001"},
                      IdCase{"BeforeTheEpoch", kEpoch.AddSeconds(-1.5), 0, "-1500"},
                      IdCase{"LocalOffsetCounts", kEpoch, 2 * 3600, "7200000"},
                      IdCase{"Years", DateTime::FromCivil(2024, 1, 1), 0, "357264000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateIdTest, TwoIdsOfOneMomentDifferExactlyWhenTheirPrefixesDo) {
  ManualWallClock clock(kEpoch.AddSeconds(1));
  ScopedWallClock scope(clock);
  int differing = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string a = TVUtility::GenerateId();
    const std::string b = TVUtility::GenerateId();
    EXPECT_EQ(a != b, RandomPrefix(a, "1000") != RandomPrefix(b, "1000"));
    differing += a != b;
  }
  EXPECT_GT(differing, 90);
}

// A run on the virtual clock reads its calendar from a fixed moment plus its own time, so the
// same seed gives the same ids run after run.
TEST(GenerateIdTest, IdsOfARunOnTheVirtualClockRepeat) {
  auto idsOfARun = [] {
    RunWallClock calendar(kEpoch);
    ScopedWallClock scope(calendar);
    platform::Engine engine;
    MathUtility::Seed(1);
    std::vector<std::string> ids;
    for (int frame = 0; frame < 90; ++frame) {
      engine.RunFrame();
      if (frame % 30 == 29) ids.push_back(TVUtility::GenerateId());
    }
    return ids;
  };
  const std::vector<std::string> first = idsOfARun();
  EXPECT_EQ(first, idsOfARun());
  ASSERT_EQ(first.size(), 3u);
  // Half a second of the run's time a step: 500 ms, then 1000, then 1500.
  EXPECT_GE(RandomPrefix(first[0], "500"), 0) << first[0];
  EXPECT_GE(RandomPrefix(first[1], "1000"), 0) << first[1];
  EXPECT_GE(RandomPrefix(first[2], "1500"), 0) << first[2];
}

enum class Flavour { Sweet = 0, Sour = 3 };
enum class Unregistered { One };

TEST(ParseEnumTest, MatchesMemberNamesIgnoringCase) {
  platform::content::TypeRegistry::Global().RegisterEnum<Flavour>("tests.Flavour",
                                                                  {{"Sweet", 0}, {"Sour", 3}});
  EXPECT_EQ(TVUtility::ParseEnum<Flavour>("sweet"), Flavour::Sweet);
  EXPECT_EQ(TVUtility::ParseEnum<Flavour>("SOUR"), Flavour::Sour);
  EXPECT_EQ(TVUtility::ParseEnum<Flavour>("sOuR"), Flavour::Sour);
  EXPECT_THROW(TVUtility::ParseEnum<Flavour>("Sours"), std::invalid_argument);
  EXPECT_THROW(TVUtility::ParseEnum<Flavour>(""), std::invalid_argument);
  EXPECT_THROW(TVUtility::ParseEnum<Flavour>(" Sour"), std::invalid_argument);
  // Not registered is a fault of the program, not of the text: not an argument error.
  try {
    TVUtility::ParseEnum<Unregistered>("One");
    ADD_FAILURE() << "an unregistered enumeration parsed";
  } catch (const std::invalid_argument&) {
    ADD_FAILURE() << "an unregistered enumeration was reported as a bad argument";
  } catch (const std::logic_error&) {
  }
}

TEST(TVUtilityTest, UnixEpochIsMidnightOfNewYear1970Utc) {
  EXPECT_EQ(TVUtility::unixEpoch, DateTime::FromCivil(1970, 1, 1));
  EXPECT_EQ(TVUtility::unixEpoch.Kind(), DateTimeKind::Utc);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
