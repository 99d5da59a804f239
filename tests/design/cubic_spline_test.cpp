#include <gtest/gtest.h>

#include "design/cubic_spline.h"

namespace quelmar {
namespace {

struct Fit {
  TVector a, b, c, d, yt;
  std::uint8_t error = 255;
  Fit(const TVector& x, const TVector& y, bool linear, const TVector& xt) : yt(xt.size(), -7.0) {
    CubicSplineInterpolate(static_cast<int>(x.size()), x, y, static_cast<int>(xt.size()), linear, xt, a, b, c,
                           d, yt, error);
  }
};

// Values worked out by hand. The natural spline through (0,0), (1,1), (3,0) has c1 = -3/4:
// segment 0 is 1.25u - 0.25u^3, segment 1 is 1 + 0.5u - 0.75u^2 + 0.125u^3. Targets outside the
// points extrapolate with the end segments; a target on an inner point uses the segment left of
// it at its right end.
TEST(CubicSplineTest, ClosedForms) {
  struct Case {
    TVector x, y;
    bool linear;
    TVector xt, want;
  };
  const std::vector<Case> cases = {
      {{0, 1, 3}, {0, 1, 0}, false, {0.5, 1, 2, -1, 4}, {0.59375, 1, 0.875, -1, -0.875}},
      {{0, 1, 2}, {0, 1, 0}, false, {0.5, 1.5}, {0.6875, 0.6875}},
      {{0, 1, 2}, {0, 1, 0}, true, {0.5, 1.5, 3}, {0.5, 0.5, -1}},
      {{1, 3}, {2, 6}, false, {0, 2, 5}, {0, 4, 10}}, // two points: a line either way
      {{0, 0.5, 2, 2.5, 7}, {1, 2, 5, 6, 15}, false, {0.25, 1, 4, 8}, {1.5, 3, 9, 17}}, // a line stays one
  };
  for (const Case& k : cases) {
    const Fit f(k.x, k.y, k.linear, k.xt);
    ASSERT_EQ(f.error, SplineOk);
    ASSERT_EQ(f.c.size(), k.x.size());
    EXPECT_EQ(f.c.front(), 0.0);
    EXPECT_EQ(f.c.back(), 0.0);
    for (std::size_t q = 0; q < k.xt.size(); ++q)
      EXPECT_NEAR(f.yt[q], k.want[q], 1e-12) << "x " << ::testing::PrintToString(k.x) << " at " << k.xt[q];
  }
  const Fit f({0, 1, 3}, {0, 1, 0}, false, {});
  EXPECT_NEAR(f.c[1], -0.75, 1e-15);
}

TEST(CubicSplineTest, RefusedAbscissaeLeaveTheTargetsAlone) {
  struct Case {
    TVector x;
    std::uint8_t error;
  };
  const std::vector<Case> cases = {
      {{0, 1, 1}, SplineCloseAbscissae},
      {{0, 2, 1}, SplineDecreasing},
      {{0, 2, 1, 1}, SplineCloseAbscissae}, // the last offending interval decides
      {{0, 1, 1, 0.5}, SplineDecreasing},
      {{0, 1, 1 - 1e-16}, SplineDecreasing}, // negative and tiny: decreasing
      {{4}, SplineTooFewPoints},
  };
  for (const Case& k : cases) {
    const Fit f(k.x, TVector(k.x.size(), 1.0), false, {0.5, 2});
    EXPECT_EQ(f.error, k.error) << ::testing::PrintToString(k.x);
    EXPECT_EQ(f.yt, (TVector{-7, -7}));
    EXPECT_TRUE(f.a.empty() && f.b.empty() && f.c.empty() && f.d.empty());
  }
}

} // namespace
} // namespace quelmar
