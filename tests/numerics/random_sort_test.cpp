#include <gtest/gtest.h>

#include <cstdlib>

#include "numerics/random_sort.h"

namespace quelmar {
namespace {

TEST(RandomMwc, StartsSeededWith1802And9373) {
  // 18000 * 1802 = 32436000 -> X1 = 61216 (0xEF20), C1 = 494;
  // 30903 * 9373 = 289653819 -> X2 = 50235 (0xC43B), C2 = 4419.
  // The start-up state is checked in a freshly started copy of this program: other tests of this
  // process may already have drawn from or reseeded the generator, in any order.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(RandomMwc32() == 0xEF20C43Bu ? 0 : 1), testing::ExitedWithCode(0), "");
  InitRandomMwc(1802, 9373);
  EXPECT_EQ(RandomMwc32(), 0xEF20C43Bu);
  // Second word: 18000 * 61216 + 494 = 1101888494 -> X1 = 0x7BEE;
  // 30903 * 50235 + 4419 = 1552416624 -> X2 = 0xFF70.
  EXPECT_EQ(RandomMwc32(), 0x7BEEFF70u);
}

TEST(RandomMwc, UniformIsWordWithTopBitInvertedOver2To32) {
  InitRandomMwc(0, 0); // word 0
  EXPECT_EQ(RandomUniform(), 0.5);
  InitRandomMwc(2048, 0); // 18000 * 2048 = 0x2328000: word 0x80000000
  EXPECT_EQ(RandomUniform(), 0.0);
  InitRandomMwc(1802, 9373);
  EXPECT_EQ(RandomUniform(), (0x6F20C43B) / 4294967296.0);
  for (int i = 0; i < 10000; ++i) {
    const double u = RandomUniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(SortVector, SortsOnlyTheRange) {
  TVector x{9, 5, -1, 3, 3, 0, -7};
  SortVector(x, 1, 5);
  EXPECT_EQ(x, (TVector{9, -1, 0, 3, 3, 5, -7}));
  TVector same{2, 2, 2};
  SortVector(same, 0, 2);
  EXPECT_EQ(same, (TVector{2, 2, 2}));
  TVector y{3, 1};
  SortVector(y, 1, 0); // empty range
  SortVector(y, 0, 0); // one element
  EXPECT_EQ(y, (TVector{3, 1}));
}

TEST(MedianOfVector, OddAndEvenCountsLeaveRangeSorted) {
  TVector odd{99, 3, 1, 2};
  EXPECT_EQ(MedianOfVector(odd, 1, 3), 2.0);
  EXPECT_EQ(odd, (TVector{99, 1, 2, 3}));
  TVector even{4, 1, 3, 2};
  EXPECT_EQ(MedianOfVector(even, 0, 3), 2.5);
  EXPECT_EQ(even, (TVector{1, 2, 3, 4}));
  TVector one{7};
  EXPECT_EQ(MedianOfVector(one, 0, 0), 7.0);
}

} // namespace
} // namespace quelmar
