/*
 * Checks the arithmetic that chooses a chart axis's range and the digits of its tick labels.
 * Tables of limits or single values go through the span functions and are compared with worked
 * ranges. Some of those ranges then feed the digit count, whose labels are printed and must
 * differ.
 */
#include "charts/axis_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace quelmar {
namespace {

// Round-off spreads are widened about their middle; real curves keep their range.
TEST(AxisScale, AutoscaleKeepsAMinimumSpanRelativeToTheValues) {
  struct Case {
    const char* name;
    double lower, upper, wantLower, wantUpper;
  };
  // The least span is 1e-6 of the larger magnitude, so a constant -20 gets 2e-5, half on each
  // side. Near zero that would vanish, and a fixed 1e-9 applies instead.
  const Case cases[] = {
      {"lossless |S11| round-off", 1 - 1e-14, 1 + 1e-14, 1 - 5e-7, 1 + 5e-7},
      {"same in dB, near zero", -1e-13, 1e-13, -5e-10, 5e-10},
      {"constant", -20, -20, -20 - 1e-5, -20 + 1e-5},
      {"a real notch", -40, -0.1, -40, -0.1},
      {"a small but real ripple", 1 - 1e-4, 1, 1 - 1e-4, 1},
      {"reversed", 3, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TAxisRange r = AutoscaleSpan(c.lower, c.upper);
    EXPECT_NEAR(r.Lower, c.wantLower, 1e-12 * std::max(1.0, std::abs(c.wantLower)));
    EXPECT_NEAR(r.Upper, c.wantUpper, 1e-12 * std::max(1.0, std::abs(c.wantUpper)));
  }
}

// Data of one value get a span of their own about it, whatever the axis showed before.
TEST(AxisScale, ASingleValueStandsMidAxisInASpanOfItsOwnSize) {
  // The span reaches a tenth of the magnitude to each side, 0.5 giving 0.45 to 0.55; zero has no
  // magnitude and takes -1 to 1.
  const struct {
    const char* name;
    double value, wantLower, wantUpper;
  } cases[] = {
      {"a sweep of one frequency, 100 kHz [GHz]", 1e-4, 0.9e-4, 1.1e-4},
      {"|S11| at it [dB]", -0.02, -0.022, -0.018},
      {"a plain |S21|", 0.5, 0.45, 0.55},
      {"zero", 0, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TAxisRange r = SingleValueSpan(c.value);
    EXPECT_NEAR(r.Lower, c.wantLower, 1e-12 * std::max(1.0, std::abs(c.wantLower)));
    EXPECT_NEAR(r.Upper, c.wantUpper, 1e-12 * std::max(1.0, std::abs(c.wantUpper)));
    EXPECT_GE(TickLabelDigits(r.Lower, r.Upper, 5), 3);
  }
}

// With the digits given, the labels of five ticks across the range are all different.
TEST(AxisScale, TickLabelsHaveDigitsEnoughToTellTicksApart) {
  const TAxisRange ranges[] = {AutoscaleSpan(1 - 1e-14, 1 + 1e-14),
                               {0.999, 1.001},
                               {-40, 0},
                               {1e6, 1e6 + 3},
                               AutoscaleSpan(-1e-13, 1e-13)};
  for (const TAxisRange& r : ranges) {
    const int digits = TickLabelDigits(r.Lower, r.Upper, 5);
    std::set<std::string> labels;
    // Five steps have six ends, hence six labels.
    for (int k = 0; k <= 5; ++k) {
      char text[64];
      // The precision counts significant digits: from 1e6 to 1e6 + 3 the step is 0.6, and seven
      // digits would print both 1000000.6 and 1000001.2 as 1000001.
      std::snprintf(text, sizeof text, "%.*g", digits, r.Lower + (r.Upper - r.Lower) * k / 5);
      labels.insert(text);
    }
    EXPECT_EQ(labels.size(), 6u) << r.Lower << " .. " << r.Upper << " with " << digits << " digits";
  }
  EXPECT_EQ(TickLabelDigits(-40, 0, 5), 3);
}

} // namespace
} // namespace quelmar
