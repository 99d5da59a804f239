#include "netdata/passivity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quelmar {
namespace {

OwnedComplexMatrix MatrixOf(int n, const std::vector<Complesso>& entries) {
  OwnedComplexMatrix m(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i][j] = entries[static_cast<std::size_t>(i * n + j)];
  return m;
}

// A port handing out power is found by its conductance, also where |Y| is so large that S is -I
// to the last digits and its singular values pass; round-off around a lossless or nearly open port
// is not taken for one.
TEST(NegativeConductance, FindsThePortHandingOutPowerWhateverTheScaleOfY) {
  const struct {
    const char* name;
    int n;
    std::vector<Complesso> Y;
    int port; // -1: none
  } cases[] = {
      {"active, |Y| far beyond 1 / 50 ohm", 1, {{-53579, -6.5e5}}, 0},
      // A near short that hands out 26 S (a substrate of mu 1e-6): 7e-4 of its |Y|, but far beyond
      // the 50 ohm reference's 2e-5 S; and 1.7 S of a 5e6 S port (a substrate 1e-12 m thin).
      {"active near short, Q 1500", 1, {{-26.2, -39567}}, 0},
      {"active near short, Q 3e6", 2, {{-1.735, 5.321e6}, {0, -5.3e6}, {0, -5.3e6}, {1.303, 5.322e6}}, 0},
      {"active beyond the reference's margin", 1, {{-3e-5, 0.5}}, 0},
      {"active, |Y| about 1 / 50 ohm", 1, {{-1e-3, 0.02}}, 0},
      {"second port of two", 2, {{0.01, 0.02}, {0, -0.01}, {0, -0.01}, {-0.005, 0.01}}, 1},
      {"lossless", 2, {{0, -0.02}, {0, 0.019}, {0, 0.019}, {0, -0.02}}, -1},
      {"round-off of a lossless port", 1, {{-1e-12, 6.5e5}}, -1},
      {"round-off of Y itself", 1, {{-5e-5, 6.5e5}}, -1},
      {"within the reference's margin", 1, {{-1.5e-5, 0.5}}, -1},
      {"round-off of a nearly open port", 1, {{-1e-8, 1e-7}}, -1},
      {"lossy", 1, {{0.3, -2.0}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedComplexMatrix Y = MatrixOf(c.n, c.Y);
    const TNegativeConductance g = NegativeConductance(Y.Get(), c.n);
    EXPECT_EQ(g.port, c.port);
    if (c.port >= 0) {
      EXPECT_EQ(g.siemens, c.Y[static_cast<std::size_t>(c.port * (c.n + 1))].Re);
    }
  }
  // The first case is the one the singular values of S cannot tell.
  OwnedComplexMatrix large = MatrixOf(1, {{-53579, -6.5e5}});
  EXPECT_TRUE(IsPassive(large.Get(), 1));
}

// The largest singular value, also of matrices whose real form has each value twice on which a QR
// iteration stalls: the de-embedded S of a line on a 30 S/m substrate (planes 1 mm from the walls,
// 4.2 GHz; its symmetric form pairs 0.6517 and 0.6402) was read as unbounded and the whole
// de-embedding withheld as not passive.
TEST(LargestSingularValue, IsFoundForEveryMatrixRepeatedValuesIncluded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double r = std::sqrt(0.5);
  const struct {
    const char* name;
    int n;
    std::vector<Complesso> S;
    double largest;
  } cases[] = {
      {"de-embedded lossy line",
       2,
       {{-0x1.248f4ccd31ec9p-1, 0x1.34778f4d6feacp-2},
        {-0x1.5847c52c38996p-9, 0x1.e037099d9922ap-8},
        {-0x1.5847c52c389aep-9, 0x1.e037099d9921cp-8},
        {-0x1.248f4ccd31a6fp-1, 0x1.34778f4d707b5p-2}},
       0.6517096762013161},
      {"lossless through line", 2, {{0, 0}, {r, -r}, {r, -r}, {0, 0}}, 1},
      {"two equal values", 2, {{0, 0.9}, {0, 0}, {0, 0}, {-0.9, 0}}, 0.9},
      {"active port", 2, {{1.2, 0}, {0, 0}, {0, 0}, {0.3, 0.4}}, 1.2},
      {"three ports, one value",
       3,
       {{0, 0}, {0.5, 0}, {0, 0}, {0, 0}, {0, 0}, {0, -0.5}, {0.5, 0}, {0, 0}, {0, 0}},
       0.5},
      {"zero", 1, {{0, 0}}, 0},
      {"not finite", 2, {{0.1, 0}, {0, 0}, {0, std::nan("")}, {0.1, 0}}, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedComplexMatrix S = MatrixOf(c.n, c.S);
    const double largest = LargestSingularValue(S.Get(), c.n);
    if (std::isinf(c.largest))
      EXPECT_EQ(largest, c.largest);
    else
      EXPECT_NEAR(largest, c.largest, 1e-14);
  }
  // A dense many-port S whose values are all equal (0.8 times the unitary DFT matrix): the
  // round-off of long column products must not keep the rotations going.
  for (const int n : {8, 24, 48}) {
    SCOPED_TRACE(n);
    std::vector<Complesso> dft;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const double phase = -2 * std::numbers::pi * r * c / n, scale = 0.8 / std::sqrt(n);
        dft.push_back({scale * std::cos(phase), scale * std::sin(phase)});
      }
    OwnedComplexMatrix S = MatrixOf(n, dft);
    EXPECT_NEAR(LargestSingularValue(S.Get(), n), 0.8, 1e-12);
  }
}

} // namespace
} // namespace quelmar
