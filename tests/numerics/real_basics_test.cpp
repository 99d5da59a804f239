/*
 * Checks scalar math routines at the limits of the double range and at signed zeros. A table pairs
 * each call with its expected value and the code left in MathErrorCode, and small adapters give
 * routines of different signatures one common shape so that a single loop can drive them.
 * MathErrorCode outlives a call, so the loop resets it before each one and reads it straight
 * afterwards. The sign, minimum and swap helpers are checked apart, without looking at the code.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "numerics/real_basics.h"

namespace quelmar {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct RangeCase {
  const char* name;
  double (*fn)(double, double);
  double x, y;
  double expected;
  int code; // MathErrorCode after the call (started from a sentinel)
};

double CallSafeExp(double x, double) {
  return SafeExp(x);
}
double CallLog2(double x, double) {
  return Log2(x);
}
double CallPowerEx(double x, double y) {
  return PowerEx(x, y);
}
// The exponents in the table are whole and fit in an int, so the cast loses nothing; a fractional
// y would be cut silently.
double CallIntPower(double x, double y) {
  return IntPower(x, static_cast<int>(y));
}
// Squaring 3e200 directly would give 9e400, beyond the double limit of about 1.8e308, so the 5e200
// row fails for a plain square root of squares.
double CallPythag(double x, double y) {
  return Pythag(x, y);
}

// Must differ from the library's own codes: only then can a routine that leaves MathErrorCode
// alone be told from one that writes MathOk.
constexpr int Untouched = 99;

TEST(RealBasics, RangeProblemsGiveSubstituteValueAndCode) {
  const RangeCase cases[] = {
      {"exp below limit", CallSafeExp, -11355.2, 0, 0.0, MathUnderflowError},
      {"exp above limit", CallSafeExp, 11356.6, 0, Inf, MathOverflowError},
      {"exp double underflow, no code", CallSafeExp, -800, 0, 0.0, MathOk},
      {"exp at lower limit", CallSafeExp, MinExpArgument, 0, 0.0, MathOk},
      {"exp plain", CallSafeExp, 1, 0, std::exp(1.0), MathOk},
      {"log2 of 0", CallLog2, 0, 0, -Inf, MathSingularityError},
      {"log2 of -1", CallLog2, -1, 0, -Inf, MathDomainError},
      {"log2 of 8", CallLog2, 8, 0, 3.0, MathOk},
      {"0^0", CallPowerEx, 0, 0, 1.0, Untouched},
      {"0^3", CallPowerEx, 0, 3, 0.0, Untouched},
      {"0^-2 pole", CallPowerEx, 0, -2, Inf, MathSingularityError},
      {"5^1", CallPowerEx, 5, 1, 5.0, Untouched},
      {"(-2)^3 integer road", CallPowerEx, -2, 3, -8.0, Untouched},
      {"(-2)^0.5 domain", CallPowerEx, -2, 0.5, 0.0, MathDomainError},
      {"2^0.5", CallPowerEx, 2, 0.5, std::exp(0.5 * std::log(2.0)), Untouched},
      // 2147483647 is not strictly below the limit: logarithm road, overflow code.
      {"2^2147483647 log road", CallPowerEx, 2, 2147483647.0, Inf, MathOverflowError},
      {"10^400 overflows", CallIntPower, 10, 400, Inf, MathOverflowError},
      {"10^-400 underflows silently", CallIntPower, 10, -400, 0.0, Untouched},
      {"0.5^-3", CallIntPower, 0.5, -3, 8.0, Untouched},
      {"(-3)^5", CallIntPower, -3, 5, -243.0, Untouched},
      // A negative base to an odd power overflows to -infinity, to an even one to +infinity.
      {"(-10)^401 overflows negative", CallIntPower, -10, 401, -Inf, MathOverflowError},
      {"(-10)^400 overflows positive", CallIntPower, -10, 400, Inf, MathOverflowError},
      {"(-0.1)^-401 overflows negative", CallIntPower, -0.1, -401, -Inf, MathOverflowError},
      {"pythag 0,0", CallPythag, 0, 0, 0.0, MathOk},
      {"pythag no overflow", CallPythag, 3e200, 4e200, 5e200, MathOk},
  };
  for (const auto& c : cases) {
    MathErrorCode = Untouched;
    const double v = c.fn(c.x, c.y);
    // This comparison allows 4 units in the last place and still accepts equal infinities, so the
    // overflow rows need no separate check.
    EXPECT_DOUBLE_EQ(v, c.expected) << c.name;
    EXPECT_EQ(MathErrorCode, c.code) << c.name;
  }
}

TEST(RealBasics, SignHelpersTreatNegativeZeroAsPositive) {
  EXPECT_EQ(SignZ(0.0), 1);
  EXPECT_EQ(SignZ(-0.0), 1);
  EXPECT_EQ(SignZ(std::nan("")), 1);
  EXPECT_EQ(SignZ(-1e-300), -1);
  // Differs from std::copysign, which would return -3 here because it reads the sign bit of -0.0.
  EXPECT_EQ(CopySign(3, -0.0), 3);
  EXPECT_EQ(CopySign(3, -2), -3);
  EXPECT_EQ(CopySign(-3, 2), 3);
  // FMax returns its second argument on a tie: observable with signed zeros.
  EXPECT_TRUE(std::signbit(FMax(0.0, -0.0)));
  EXPECT_EQ(IMin(2, -5), -5);
  double a = 1, b = 2;
  FSwap(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

} // namespace
} // namespace quelmar
