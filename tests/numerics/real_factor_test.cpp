// The real factorisations of B against the complex ones of i B (the matrix of a lossless
// structure): the same status where a factorisation breaks down, the same pivot rows, and
// solutions that agree to round-off, for orders across the leaf, block-column and update-tile
// widths, with an indefinite B (inductive and capacitive parts) or one of a single sign. The
// LDL^T reads only B's lower triangle: its upper one is given as NaN.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/gauss_blocked.h"
#include "numerics/ldlt_blocked.h"

namespace quelmar {
namespace {

using testing::TestMatrix;

struct RealCase {
  bool gauss;
  int n;
  std::set<int> zeroRows; // Gauss: rows zero up to their own column (an exchange or, at the
                          // end, no pivot); LDL^T: a row and column of zeros (a zero d)
  std::uint8_t status;
  int sign = 0; // of the diagonal: 0 alternating, else every entry's
};

// Symmetric for LDL^T, unsymmetric for Gauss; the diagonal dominates with the case's signs.
std::vector<double> MakeMatrix(const RealCase& c) {
  const int n = c.n;
  std::mt19937 gen(11 + n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(static_cast<std::size_t>(n) * n);
  const auto at = [&](int i, int j) -> double& { return b[static_cast<std::size_t>(i) * n + j]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      at(i, j) = i == j ? (c.sign != 0 ? c.sign : i % 2 == 0 ? 1 : -1) * 1.5 * n : u(gen);
      at(j, i) = c.gauss && i != j ? u(gen) : at(i, j);
    }
  for (int k : c.zeroRows) {
    if (c.gauss) {
      // Rows k and k + 1 exchange places: each then has a large pivot.
      for (int j = 0; j <= k; ++j)
        at(k, j) = 0;
      if (k + 1 < n) {
        at(k, k + 1) = 1.5 * n;
        at(k + 1, k) = -1.5 * n;
      }
    } else {
      for (int j = 0; j < n; ++j)
        at(k, j) = at(j, k) = 0;
    }
  }
  return b;
}

class RealBlocked : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealBlocked, AgreesWithTheComplexFactorisationOfIB) {
  const RealCase& c = GetParam();
  const int n = c.n, nrhs = 3;
  std::vector<double> b = MakeMatrix(c);
  TestMatrix z(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      z(i, j) = {0.0, b[static_cast<std::size_t>(i) * n + j]};
  if (!c.gauss)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        b[static_cast<std::size_t>(i) * n + j] = std::nan("");
  std::uint8_t status = 9, complexStatus = 9;
  std::vector<int> pivots, complexPivots;
  if (c.gauss) {
    RealGaussFactorizeBlocked(n, b.data(), n, pivots, status);
    GaussFactorizeBlocked(n, z.M, complexPivots, complexStatus);
  } else {
    LdltFactorizeBlocked(n, b.data(), n, status);
    CholeskyFactorizeBlocked(n, z.M, complexStatus);
  }
  EXPECT_EQ(status, c.status);
  ASSERT_EQ(complexStatus, c.status);
  if (status != 0) return;
  if (c.gauss) {
    EXPECT_EQ(pivots, complexPivots);
  }

  // (i B) x = i w has the real solution x of B x = w.
  std::vector<double> w(static_cast<std::size_t>(nrhs) * n);
  TestMatrix rhs(nrhs, n), x(nrhs, n);
  for (int r = 0; r < nrhs; ++r)
    for (int j = 0; j < n; ++j) {
      w[static_cast<std::size_t>(r) * n + j] = std::cos(1.0 + r * j);
      rhs(r, j) = {0.0, std::cos(1.0 + r * j)};
    }
  if (c.gauss) {
    RealGaussSolveRows(n, b.data(), n, pivots, nrhs, w.data());
    GaussSolveMany(n, z.M, complexPivots, nrhs, rhs.M, x.M, complexStatus);
  } else {
    LdltSolveRows(n, b.data(), n, nrhs, w.data());
    CholeskySolveMany(n, z.M, nrhs, rhs.M, x.M, complexStatus);
  }
  // A NaN anywhere must fail: std::max would pass it over.
  double diff = 0, scale = 0;
  for (int r = 0; r < nrhs; ++r)
    for (int j = 0; j < n; ++j) {
      const double d = std::hypot(w[static_cast<std::size_t>(r) * n + j] - x(r, j).Re, x(r, j).Im);
      if (!(d <= diff)) diff = d;
      scale = std::max(scale, std::fabs(x(r, j).Re));
    }
  EXPECT_LT(diff, 1e-12 * scale);
}

// Orders below, at and across the leaves (16 for LDL^T, 8 for Gauss), the block columns (256
// for LDL^T, whose diagonal blocks are halved down to the leaves; 192 for Gauss); zero d's inside
// the first diagonal block and at the first row of the second block column.
INSTANTIATE_TEST_SUITE_P(Cases, RealBlocked,
                         ::testing::Values(RealCase{false, 1, {}, 0}, RealCase{false, 17, {}, 0},
                                           RealCase{false, 33, {}, 0}, RealCase{false, 257, {}, 0},
                                           RealCase{false, 450, {}, 0}, RealCase{false, 600, {}, 0, 1},
                                           RealCase{false, 530, {}, 0, -1}, RealCase{false, 40, {35}, 2},
                                           RealCase{false, 300, {250}, 2}, RealCase{false, 400, {256}, 2},
                                           RealCase{true, 1, {}, 0}, RealCase{true, 9, {0, 7}, 0},
                                           RealCase{true, 450, {0, 20, 100, 191, 195, 300}, 0},
                                           RealCase{true, 60, {58, 59}, 2}));

TEST(RealBlocked, OrderBelowOneIsStatusOne) {
  std::uint8_t status = 9;
  LdltFactorizeBlocked(0, nullptr, 0, status);
  EXPECT_EQ(status, 1);
  std::vector<int> pivots;
  status = 9;
  RealGaussFactorizeBlocked(0, nullptr, 0, pivots, status);
  EXPECT_EQ(status, 1);
}

} // namespace
} // namespace quelmar
