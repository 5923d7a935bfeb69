#include "commons/utility/MathUtility.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::Commons::Utility {
namespace {

struct RangeCase {
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.min << ".." << c.max; }
  int min, max;
  std::set<int> expected;  // every value the draws must cover, and nothing else
};

class NextRandomRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(NextRandomRangeTest, DrawsCoverExactlyTheHalfOpenRange) {
  const RangeCase& c = GetParam();
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i)
    seen.insert(MathUtility::NextRandom(c.min, c.max));
  EXPECT_EQ(seen, c.expected);
}

// Equal bounds, as in {5, 5}, are no error: they give that bound.
INSTANTIATE_TEST_SUITE_P(Ranges, NextRandomRangeTest,
                         ::testing::Values(RangeCase{5, 5, {5}}, RangeCase{0, 1, {0}},
                                           RangeCase{-3, 2, {-3, -2, -1, 0, 1}},
                                           RangeCase{7, 10, {7, 8, 9}}));

TEST(NextRandomTest, SingleBoundDrawsFromZero) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i)
    seen.insert(MathUtility::NextRandom(4));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(MathUtility::NextRandom(0), 0);
  EXPECT_EQ(MathUtility::NextRandom(1), 0);
}

TEST(NextRandomTest, InvertedBoundsAreArgumentErrors) {
  EXPECT_THROW(MathUtility::NextRandom(3, 2), std::invalid_argument);
  EXPECT_THROW(MathUtility::NextRandom(-1), std::invalid_argument);
}

TEST(NextRandomTest, SeedingRepeatsTheSequence) {
  MathUtility::Seed(1234);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i)
    first.push_back(MathUtility::NextRandom(0, 1'000'000));
  MathUtility::Seed(1234);
  std::vector<int> second;
  for (int i = 0; i < 20; ++i)
    second.push_back(MathUtility::NextRandom(0, 1'000'000));
  EXPECT_EQ(first, second);
  // Guards against a generator stuck on one value, which would pass the comparison above.
  EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);
}

TEST(NextRandomTest, SmallSeedsStartAnywhereInTheRange) {
  // Headless runs seed with small integers (1, 2, 3 ...): their first draws must not cluster
  // at the bottom of the range.
  std::set<int> firstCoin;
  int upperHalf = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    MathUtility::Seed(seed);
    firstCoin.insert(MathUtility::NextRandom(2));
    // Seeded again so that this call, too, is the first draw after the seed.
    MathUtility::Seed(seed);
    upperHalf += MathUtility::NextRandom(0, 1000) >= 500 ? 1 : 0;
  }
  EXPECT_EQ(firstCoin, (std::set<int>{0, 1}));
  // An even spread puts about 20 of the 40 draws in the upper half. The limits leave room for
  // chance, and the fixed seeds make the count repeatable.
  EXPECT_GE(upperHalf, 10);
  EXPECT_LE(upperHalf, 30);
}

// Every build draws the same numbers (the browser's C++ library has other distributions), and
// they are the numbers the desktop drew with GCC's uniform_int_distribution, so seeded desktop
// runs keep their traces. Ranges include ones whose rejection threshold is large.
TEST(NextRandomTest, DrawsWhatTheDesktopLibraryDrewForTheSameSeed) {
  struct Range {
    int min, max;
  };
  for (const Range range :
       {Range{0, 2}, Range{0, 10000}, Range{-7, 13}, Range{0, 1 << 24}, Range{0, 1'500'000'000},
        Range{-2'000'000'000, 2'000'000'000}, Range{0, 3}}) {
    MathUtility::Seed(77);
    std::seed_seq sequence{77u, 0u};
    std::mt19937 reference(sequence);
    for (int i = 0; i < 2000; ++i) {
      const int expected = std::uniform_int_distribution<int>(range.min, range.max - 1)(reference);
      ASSERT_EQ(MathUtility::NextRandom(range.min, range.max), expected)
          << "draw " << i << " of [" << range.min << ", " << range.max << ")";
    }
  }
}

}  // namespace
}  // namespace tarvo::Commons::Utility
