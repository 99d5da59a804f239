#include "charts/axis_scale.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

namespace {

constexpr double RelativeMinimumSpan = 1e-6;
constexpr double AbsoluteMinimumSpan = 1e-9;
constexpr double SingleValueHalfSpan = 0.1; // of the value's magnitude

} // namespace

TAxisRange AutoscaleSpan(double lower, double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper)) return {lower, upper};
  if (upper < lower) std::swap(lower, upper);
  const double magnitude = std::max(std::abs(lower), std::abs(upper));
  const double minimum = std::max(RelativeMinimumSpan * magnitude, AbsoluteMinimumSpan);
  if (upper - lower >= minimum) return {lower, upper};
  const double middle = lower + (upper - lower) / 2;
  return {middle - minimum / 2, middle + minimum / 2};
}

TAxisRange SingleValueSpan(double value) {
  if (!std::isfinite(value)) return {value, value};
  const double half = value != 0 ? SingleValueHalfSpan * std::abs(value) : 1;
  return {value - half, value + half};
}

int TickLabelDigits(double lower, double upper, int tickCount) {
  const double span = std::abs(upper - lower);
  const double magnitude = std::max(std::abs(lower), std::abs(upper));
  if (!(span > 0) || !std::isfinite(span) || !(magnitude > 0)) return 3;
  // A tick step is span / count rounded to 1, 2 or 5 times a power of ten; the labels need the
  // digits from the magnitude's leading one down to the step's.
  const double step = span / (2.0 * std::max(1, tickCount)); // a digit to spare: tick counts are approximate
  const int digits = static_cast<int>(std::floor(std::log10(magnitude))) -
                     static_cast<int>(std::floor(std::log10(step))) + 1;
  return std::clamp(digits, 3, 15);
}

} // namespace quelmar
