// Scalar layer of the real numeric kit: error codes, small utilities, and an exponential,
// base-2 logarithm and real powers that report range problems through MathErrorCode and a
// substitute value (0, +infinity or -infinity) instead of failing. Nothing here throws.
// The precision and exponent limits are those of the 80-bit extended format and are kept
// unchanged with doubles because the optimiser and fitting code tune their tolerances to them.
#pragma once

namespace quelmar {

// Error codes of the real numeric kit.
inline constexpr int MathOk = 0;
inline constexpr int MathDomainError = -1;      // argument outside the function's domain
inline constexpr int MathSingularityError = -2; // a pole
inline constexpr int MathOverflowError = -3;
inline constexpr int MathUnderflowError = -4;

// 2^-63, the unit round-off of the 80-bit extended format (not DBL_EPSILON).
inline constexpr double MachinePrecision = 1.0842021724855044e-19;
// ln of the smallest and of the largest 80-bit extended number.
inline constexpr double MinExpArgument = -11355.137111933023;
inline constexpr double MaxExpArgument = 11356.523406294144;

// Code last set by a routine of this kit; 0 at start-up. Nothing in the program reads it:
// the returned values carry the outcome.
extern thread_local int MathErrorCode;

double SetMathError(int code, double value); // sets MathErrorCode, returns value
int IMin(int a, int b);
double FMax(double a, double b);     // a when a > b, else b
int SignZ(double x);                 // -1 when x < 0, else 1 (zero, -0 and NaN give 1)
double CopySign(double a, double b); // |a| carrying the sign of b; b = -0 counts as positive
void FSwap(double& a, double& b);

double SafeExp(double x);
double Log2(double x);
// True when x^y is one of the special cases (x = 0, y = 0, y = 1); r then holds the value.
bool PowerSpecialCase(double x, double y, double& r);
double IntPower(double x, int n);
double PowerEx(double x, double y);
double Pythag(double a, double b); // sqrt(a^2 + b^2) without intermediate overflow

} // namespace quelmar
