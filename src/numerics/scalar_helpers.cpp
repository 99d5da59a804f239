#include "numerics/scalar_helpers.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace quelmar {

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double HalfPi = std::numbers::pi / 2;
} // namespace

double RealPower(double x, double y) {
  if (y - std::trunc(y) != 0.0) {
    if (x == 0.0) return 0.0;
    if (x > 0.0) return std::exp(y * std::log(x));
    // A negative base with a fractional exponent has no real power: report NaN and let the
    // caller's finiteness checks see it, rather than stopping the program.
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (x == 0.0) return 0.0;
  if (x > 0.0) return std::exp(y * std::log(x));
  // Whole exponent: fmod decides the parity without converting a huge y to an integer.
  const bool odd = std::fmod(y, 2.0) != 0.0;
  if (odd) return -std::exp(y * std::log(-x));
  return std::exp(y * std::log(std::fabs(x)));
}

// atan(im/re) covers (-pi/2, pi/2) for re > 0; adding pi for re < 0 lands the left half-plane
// in (pi/2, 3pi/2). The imaginary axis is set exactly, without dividing by zero.
double FaseOf(double im, double re) {
  if (re > 0.0) return std::atan(im / re);
  if (re < 0.0) return std::atan(im / re) + Pi;
  if (im > 0.0) return HalfPi;
  if (im < 0.0) return -HalfPi;
  return 0.0;
}

double SafeLog10(double x) {
  if (x > 0.0) return std::log(x) / std::log(10.0);
  return -1e100;
}

double SignOf(double x) {
  return x >= 0.0 ? 1.0 : -1.0;
}

double MaxR(double a, double b) {
  return a > b ? a : b;
}
double MinR(double a, double b) {
  return a < b ? a : b;
}
std::int32_t MaxI(std::int32_t a, std::int32_t b) {
  return a > b ? a : b;
}
std::int32_t MinI(std::int32_t a, std::int32_t b) {
  return a < b ? a : b;
}

// Abramowitz and Stegun 9.8.1 (|x| < 3.75, t = (x/3.75)^2) and 9.8.2 (|x| >= 3.75,
// s = 3.75/|x|), both by Horner's rule from the highest power.
double BesselI0(double x) {
  const double ax = std::fabs(x);
  if (ax < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return 1.0 + t * (3.5156229 +
                      t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
  }
  const double s = 3.75 / ax;
  const double poly =
      0.39894228 +
      s * (0.01328592 +
           s * (0.00225319 +
                s * (-0.00157565 +
                     s * (0.00916281 +
                          s * (-0.02057706 + s * (0.02635537 + s * (-0.01647633 + s * 0.00392377)))))));
  return std::exp(ax) / std::sqrt(ax) * poly;
}

} // namespace quelmar
