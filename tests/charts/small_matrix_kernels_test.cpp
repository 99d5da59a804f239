/*
 * Small complex matrices go through the kernels of SmallMatrixWork and through the general
 * conversion routines, and both results have to agree. The first test compares them entry by entry
 * on seeded random matrices of five sizes. The second uses singular matrices and checks the error
 * code and the message text. One SmallMatrixWork serves a whole test, so anything left over from
 * an earlier size or trial would show as a difference.
 */
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/small_matrix_kernels.h"
#include "netdata/net_conversions.h"
#include "netdata/net_reports.h"
#include "numerics/complex_matrix.h"

namespace quelmar {
namespace {

OwnedComplexMatrix Random(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  OwnedComplexMatrix m(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      m[r][c] = {u(rng), u(rng)};
  return m;
}

double MaxDifference(const OwnedComplexMatrix& a, const OwnedComplexMatrix& b, int n) {
  double d = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      d = std::max(d, std::hypot(a[r][c].Re - b[r][c].Re, a[r][c].Im - b[r][c].Im));
  return d;
}

TEST(SmallMatrixKernels, AgreeWithTheGeneralConversionsToRoundOff) {
  std::mt19937 rng(7);
  SmallMatrixWork work;
  for (int n : {1, 2, 3, 4, 6}) {
    for (int trial = 0; trial < 20; ++trial) {
      OwnedComplexMatrix Y = Random(n, rng);
      if (trial == 0) Y[0][0] = {3e9, -2e9}; // clipped to +-1e9 on both roads
      OwnedComplexMatrix fast(n, n), ref(n, n);
      work.YToS(fast.Get(), Y.Get(), n, {50, 0});
      PComplexMatrix r = ref.Get();
      ConvertYToS(r, Y.Get(), n, {50, 0});
      EXPECT_LT(MaxDifference(fast, ref, n), 1e-12) << n;

      std::uint8_t e1 = 9, e2 = 9;
      work.Inverse(fast.Get(), Y.Get(), n, e1);
      ComplexMatrixInverse(n, Y.Get(), ref.Get(), e2);
      EXPECT_EQ(e1, e2);
      // Entries near 1/0.05 = 20 and beyond: relative agreement.
      double scale = 0;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
          scale = std::max(scale, std::hypot(ref[a][b].Re, ref[a][b].Im));
      // The bound scales with the largest entry of the inverse: at scale 20 it is 2e-10, since
      // rounding error grows with the entries.
      EXPECT_LT(MaxDifference(fast, ref, n), 1e-11 * scale) << n;
    }
  }
}

TEST(SmallMatrixKernels, SingularMatricesTakeTheGeneralRoadAndItsReport) {
  SmallMatrixWork work;
  OwnedComplexMatrix Y(2, 2), Inv(2, 2), S(2, 2);
  std::uint8_t err = 0;
  work.Inverse(Inv.Get(), Y.Get(), 2, err);
  EXPECT_EQ(err, 2);
  // y0 I + Y singular: Y = -1/50 I.
  std::vector<std::string> boxes;
  auto old = SetNetErrorBoxHook([&](const std::string& t) { boxes.push_back(t); });
  // With y0 = 1/50 = 0.02, each diagonal entry of the sum is 0.02 - 0.02 = 0.
  Y[0][0] = Y[1][1] = {-0.02, 0};
  work.YToS(S.Get(), Y.Get(), 2, {50, 0});
  // The old hook goes back before the ASSERT, because a failed ASSERT leaves the function while
  // the hook still refers to the local boxes.
  SetNetErrorBoxHook(std::move(old));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error while converting Y matrix to S matrix: No solution does exist");
}

} // namespace
} // namespace quelmar
