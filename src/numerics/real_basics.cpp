#include "numerics/real_basics.h"

#include <cmath>
#include <limits>

namespace quelmar {

thread_local int MathErrorCode = 0;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double InvLn2 = 1.4426950408889634; // 1 / ln 2
// Beyond ln(DBL_MAX) a double exponential overflows already; answer with the overflow code
// directly rather than raising the floating-point overflow flag the run watches.
const double MaxDoubleExpArgument = std::log(std::numeric_limits<double>::max());

} // namespace

double SetMathError(int code, double value) {
  MathErrorCode = code;
  return value;
}

int IMin(int a, int b) {
  return a < b ? a : b;
}

double FMax(double a, double b) {
  return a > b ? a : b;
}

int SignZ(double x) {
  return x < 0.0 ? -1 : 1;
}

double CopySign(double a, double b) {
  return b < 0.0 ? -std::fabs(a) : std::fabs(a);
}

void FSwap(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

double SafeExp(double x) {
  MathErrorCode = MathOk;
  if (x < MinExpArgument) return SetMathError(MathUnderflowError, 0.0);
  if (x > MaxExpArgument || x > MaxDoubleExpArgument) return SetMathError(MathOverflowError, Infinity);
  return std::exp(x);
}

double Log2(double x) {
  MathErrorCode = MathOk;
  if (x < 0.0) return SetMathError(MathDomainError, -Infinity);
  if (x == 0.0) return SetMathError(MathSingularityError, -Infinity);
  return std::log(x) * InvLn2;
}

bool PowerSpecialCase(double x, double y, double& r) {
  if (x == 0.0) {
    if (y == 0.0)
      r = 1.0;
    else if (y > 0.0)
      r = 0.0;
    else
      r = SetMathError(MathSingularityError, Infinity);
    return true;
  }
  if (y == 0.0) {
    r = 1.0;
    return true;
  }
  if (y == 1.0) {
    r = x;
    return true;
  }
  return false;
}

double IntPower(double x, int n) {
  double r = 0.0;
  if (PowerSpecialCase(x, n, r)) return r;
  // A negative base to an odd power keeps its sign, also when the result overflows: (-10)^401 is
  // -infinity, not +infinity. Callers go by the value alone (no one reads the error code), so an
  // overflow of +infinity would turn a huge negative number into a huge positive one, and the
  // value would flip sign between n = 301 (-1e301) and n = 401.
  const bool negativeResult = x < 0.0 && (n % 2 != 0);
  // Multiply only numbers of modulus at most 1, so the loop can underflow but never overflow.
  bool invert = n < 0;
  if (std::fabs(x) > 1.0) {
    x = 1.0 / x;
    invert = !invert;
  }
  r = 1.0;
  // Widen before abs: -INT_MIN does not fit an int.
  long long m = n < 0 ? -static_cast<long long>(n) : n;
  while (m > 0) {
    if (m % 2 != 0) r = r * x;
    x = x * x;
    m = m / 2;
  }
  if (invert) {
    if (r == 0.0) return SetMathError(MathOverflowError, negativeResult ? -Infinity : Infinity);
    return 1.0 / r;
  }
  return r;
}

double PowerEx(double x, double y) {
  double r = 0.0;
  if (PowerSpecialCase(x, y, r)) return r;
  if (std::fabs(y) < 2147483647.0 && y == std::trunc(y)) return IntPower(x, static_cast<int>(y));
  if (x <= 0.0) return SetMathError(MathDomainError, 0.0);
  const double L = y * std::log(x);
  if (L < MinExpArgument) return SetMathError(MathUnderflowError, 0.0);
  if (L > MaxExpArgument || L > MaxDoubleExpArgument) return SetMathError(MathOverflowError, Infinity);
  return std::exp(L);
}

double Pythag(double a, double b) {
  MathErrorCode = MathOk;
  const double p = std::fabs(a);
  const double q = std::fabs(b);
  if (p > q) {
    const double t = q / p;
    return p * std::sqrt(1.0 + t * t);
  }
  if (q == 0.0) return 0.0;
  const double t = p / q;
  return q * std::sqrt(1.0 + t * t);
}

} // namespace quelmar
