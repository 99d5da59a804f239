/*
 * Checks small scalar helpers: a phase function with an unusual range, a power function with its
 * own sign rules, guarded logarithm, sign and extreme helpers, and a Bessel function
 * approximation. Tables of known values are joined by checks of exact results where a special case
 * must not pick up rounding error.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "numerics/scalar_helpers.h"

namespace quelmar {
namespace {

constexpr double Pi = 3.141592653589793;

// The imaginary part comes first, as in std::atan2. Third-quadrant angles are raised by a full
// turn: -3pi/4 + 2pi = 5pi/4.
TEST(FaseOf, UsesTheRangeMinusHalfPiToThreeHalfPi) {
  struct Case {
    double im, re, phase;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 1, 0},
      {1, 0, Pi / 2},
      {-1, 0, -Pi / 2},
      {0, -1, Pi},
      {1, 1, Pi / 4},
      {-1, 1, -Pi / 4},
      {1, -1, 3 * Pi / 4},
      {-1, -1, 5 * Pi / 4}, // third quadrant: 5pi/4, not the principal -3pi/4
      {-1e-3, -1, Pi + std::atan(1e-3)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FaseOf(c.im, c.re), c.phase, 1e-15) << "im=" << c.im << " re=" << c.re;
  // The imaginary axis is exact (no division by zero behind it).
  EXPECT_EQ(FaseOf(2, 0), 1.5707963267948966);
  EXPECT_EQ(FaseOf(-2, 0), -1.5707963267948966);
  EXPECT_EQ(FaseOf(5, -0.0), 1.5707963267948966);

  // Sweeps about one full turn. The start, -3.1, lies below -pi/2 and must come back as about
  // 3.183.
  for (double a = -3.1; a < 3.2; a += 0.05) {
    const double p = FaseOf(std::sin(a), std::cos(a));
    EXPECT_GE(p, -Pi / 2);
    EXPECT_LT(p, 3 * Pi / 2);
  }
}

TEST(RealPower, FollowsTheSignRulesAndZeroBase) {
  struct Case {
    double x, y, expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, -2, 0},
      {0, 0.5, 0},
      {-2, 3, -8},
      {-2, 2, 4},
      {-2, -1, -0.5},
      {10, -0.5, 1 / std::sqrt(10.0)},
      {16, 0.25, 2},
      {2, 10, 1024},
  };
  // The tolerance scales with the expected value, so it is zero for the zero-base rows and those
  // must match exactly. Note that 0^0 is 0 here, while std::pow gives 1.
  for (const Case& c : cases)
    EXPECT_NEAR(RealPower(c.x, c.y), c.expected, 1e-13 * std::fabs(c.expected)) << c.x << "^" << c.y;
}

TEST(RealPower, NegativeBaseWithFractionalExponentReturnsNanInsteadOfStopping) {
  // 1.0 / 3 is not exactly one third as a double, and the real cube root -2 is not returned in its
  // place.
  EXPECT_TRUE(std::isnan(RealPower(-8, 1.0 / 3)));
  EXPECT_TRUE(std::isnan(RealPower(-2, 0.5)));
  // still running: the next call works as usual
  EXPECT_NEAR(RealPower(-2, 3), -8, 1e-13);
}

TEST(ScalarHelpers, GuardedLogSignAndExtremes) {
  EXPECT_EQ(SafeLog10(0), -1e100);
  EXPECT_EQ(SafeLog10(-5), -1e100);
  EXPECT_NEAR(SafeLog10(1000), 3, 1e-15);
  EXPECT_EQ(SafeLog10(1), 0);

  EXPECT_EQ(SignOf(0.0), 1);
  EXPECT_EQ(SignOf(-0.0), 1);
  EXPECT_EQ(SignOf(-1e-300), -1);

  // Equal arguments return b: visible with the two zeros.
  EXPECT_TRUE(std::signbit(MaxR(0.0, -0.0)));
  // Returning b gives +0.0 although a is -0.0; std::signbit is needed because the two zeros
  // compare equal.
  EXPECT_FALSE(std::signbit(MinR(-0.0, 0.0)));
  EXPECT_EQ(MaxR(1, 2), 2);
  EXPECT_EQ(MinR(1, 2), 1);
  EXPECT_EQ(MaxI(-3, 7), 7);
  EXPECT_EQ(MinI(-3, 7), -3);
}

TEST(BesselI0, MatchesReferenceValuesOnBothSidesOfTheSplit) {
  // Reference values of I0 to 16 digits; the polynomials are good to about 2e-7 relative.
  struct Case {
    double x, i0;
  };
  const Case cases[] = {{0, 1},
                        {1, 1.2660658777520082},
                        {3.5, 7.3782034322887085},
                        {3.75, 9.1189458608445524},
                        {5, 27.239871823604442},
                        {20, 4.355828255955353e7}};
  for (const Case& c : cases) {
    EXPECT_NEAR(BesselI0(c.x), c.i0, 3e-7 * c.i0) << c.x;
    // Exact equality, with no tolerance: the sign of x must not affect the result at all.
    EXPECT_EQ(BesselI0(-c.x), BesselI0(c.x)) << c.x;
  }
  // Stricter than the table row for 0, which would accept an error of 3e-7.
  EXPECT_EQ(BesselI0(0), 1.0);
}

} // namespace
} // namespace quelmar
