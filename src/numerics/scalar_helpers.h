// Small stateless real helpers: a power with sign rules for negative bases, the phase of a
// complex number in the program's own angle convention [-pi/2, 3pi/2), a base-10 logarithm
// guarded against non-positive arguments, sign/max/min helpers and the modified Bessel
// function I0. Nothing here allocates, keeps state or throws.
#pragma once

#include <cstdint>

namespace quelmar {

// x to the power y. A zero base gives 0 for every exponent (also 0^0 and 0^-2). A negative
// base is allowed only with a whole exponent (the sign follows its parity); a negative base
// with a fractional exponent has no real value and gives a quiet NaN.
double RealPower(double x, double y);

// Phase of re + j im (imaginary part first) in [-pi/2, 3pi/2): the third quadrant maps to
// (pi, 3pi/2), not to (-pi, -pi/2). The complex square root and logarithm inherit this branch.
double FaseOf(double im, double re);

// ln(x) / ln(10) for x > 0; exactly -1e100 otherwise, so that dB plots of zero stay finite.
double SafeLog10(double x);

// 1 for x >= 0 (negative zero included), else -1.
double SignOf(double x);

// With equal arguments these return b.
double MaxR(double a, double b);
double MinR(double a, double b);
std::int32_t MaxI(std::int32_t a, std::int32_t b);
std::int32_t MinI(std::int32_t a, std::int32_t b);

// Modified Bessel function of the first kind, order zero (polynomial approximation, relative
// error below about 2e-7); even in x.
double BesselI0(double x);

} // namespace quelmar
