#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/gauss_blocked.h"

namespace quelmar {
namespace {

using testing::TestMatrix;

// An unsymmetric, diagonally dominant matrix in which each row listed in zeroRows is zero in
// every column up to and including its own: ComplexLinearSolve never eliminates in it, meets
// an exactly zero pivot there and takes the FIRST later usable row, which here is the smallest
// candidate (row i + 1 is scaled down), so a largest-pivot search would choose differently.
std::vector<std::vector<Complesso>> MakeMatrix(int n, const std::set<int>& zeroRows, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::vector<Complesso>> a(n, std::vector<Complesso>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      a[i][j] = (i == j) ? Complesso{1.5 * n, -0.7 * n} : Complesso{u(gen), u(gen)};
  for (int i : zeroRows) {
    for (int j = 0; j <= i; ++j)
      a[i][j] = ComplexZero;
    if (i + 1 < n)
      for (int j = 0; j < n; ++j)
        a[i + 1][j] = {a[i + 1][j].Re * 0.01, a[i + 1][j].Im * 0.01};
  }
  return a;
}

void Load(PComplexMatrix m, const std::vector<std::vector<Complesso>>& a) {
  for (std::size_t i = 0; i < a.size(); ++i)
    std::copy(a[i].begin(), a[i].end(), m[i]);
}

double RelativeDifference(const std::vector<Complesso>& a, const std::vector<Complesso>& b) {
  double d = 0, m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d = std::max(d, std::hypot(a[i].Re - b[i].Re, a[i].Im - b[i].Im));
    m = std::max(m, std::hypot(b[i].Re, b[i].Im));
  }
  return d / m;
}

struct GaussCase {
  int n;
  std::set<int> zeroRows;
  bool reversedRows; // rows out of memory order: the packed-copy path
};

class GaussBlockedAgreement : public ::testing::TestWithParam<GaussCase> {};

TEST_P(GaussBlockedAgreement, FactorAndSolutionsMatchComplexLinearSolve) {
  const GaussCase& c = GetParam();
  const int n = c.n;
  const int nrhs = 2;
  const auto a = MakeMatrix(n, c.zeroRows, 17 + n);
  TestMatrix storage(n, n);
  std::vector<Complesso*> rows(n);
  for (int i = 0; i < n; ++i)
    rows[i] = storage.M[c.reversedRows ? n - 1 - i : i];
  Load(rows.data(), a);
  std::vector<int> pivots;
  std::uint8_t err = 9;
  GaussFactorizeBlocked(n, rows.data(), pivots, err);
  ASSERT_EQ(err, 0);

  TestMatrix b(nrhs, n), x(nrhs, n);
  for (int r = 0; r < nrhs; ++r)
    for (int j = 0; j < n; ++j)
      b(r, j) = {std::cos(1.0 + r * j), std::sin(0.5 * j - r)};
  GaussSolveMany(n, rows.data(), pivots, nrhs, b.M, x.M, err);
  ASSERT_EQ(err, 0);

  for (int r = 0; r < nrhs; ++r) {
    TestMatrix ref(n, n);
    Load(ref.M, a);
    std::vector<Complesso> rhs(b.M[r], b.M[r] + n), xRef(n);
    ComplexLinearSolve(n, ref.M, rhs.data(), xRef.data(), err);
    ASSERT_EQ(err, 0);
    EXPECT_LT(RelativeDifference(std::vector<Complesso>(x.M[r], x.M[r] + n), xRef), 1e-12) << r;
    if (r > 0) continue;
    // Same pivot rows in the same order: the eliminated rows (U) agree.
    std::vector<Complesso> u, uRef;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        u.push_back(rows[i][j]);
        uRef.push_back(ref.M[i][j]);
      }
    EXPECT_LT(RelativeDifference(u, uRef), 1e-12);
  }
}

// Sizes below, at and across the leaf (8) and block-column (192) widths.
INSTANTIATE_TEST_SUITE_P(Sizes, GaussBlockedAgreement,
                         ::testing::Values(GaussCase{1, {}, false}, GaussCase{6, {0, 3}, false},
                                           GaussCase{9, {7}, false},
                                           GaussCase{200, {0, 20, 100, 191, 195}, false},
                                           GaussCase{50, {10, 30}, true}));

// Pivot-floor cases of the 2 x 2 solver, and columns left without any usable row.
struct FailureCase {
  int n;
  std::vector<std::vector<Complesso>> a; // empty: n x n with no usable pivot at column n - 50
  std::uint8_t err;
};

class GaussBlockedPivotFloor : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GaussBlockedPivotFloor, ErrorAndSolutionMatchComplexLinearSolve) {
  const FailureCase& c = GetParam();
  const int n = c.n;
  auto a = c.a;
  if (a.empty()) {
    const int z = n - 50;
    std::set<int> zeroRows;
    for (int i = z; i < n; ++i)
      zeroRows.insert(i);
    a = MakeMatrix(n, zeroRows, 3); // rows z.. vanish up to their own column: column z is empty
  }
  TestMatrix fast(n, n), ref(n, n);
  Load(fast.M, a);
  Load(ref.M, a);
  std::vector<int> pivots;
  std::uint8_t err = 9, errRef = 9;
  GaussFactorizeBlocked(n, fast.M, pivots, err);
  std::vector<Complesso> b(n, ComplexOne), x(n), xRef(n, ComplexZero);
  ComplexLinearSolve(n, ref.M, b.data(), xRef.data(), errRef);
  EXPECT_EQ(errRef, c.err);
  EXPECT_EQ(err, errRef);
  if (err != 0) return;
  TestMatrix rhs(1, n), sol(1, n);
  std::fill(rhs.M[0], rhs.M[0] + n, ComplexOne);
  GaussSolveMany(n, fast.M, pivots, 1, rhs.M, sol.M, err);
  EXPECT_LT(RelativeDifference(std::vector<Complesso>(sol.M[0], sol.M[0] + n), xRef), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaussBlockedPivotFloor,
    ::testing::Values(FailureCase{2, {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}}, 0},      // exchange
                      FailureCase{2, {{{1e-149, 0}, {1, 0}}, {{1, 0}, {1, 0}}}, 0}, // small pivot kept
                      FailureCase{2, {{{1e-151, 0}, {1, 0}}, {{1e-151, 0}, {1, 0}}}, 2},
                      // 1e-151 below a pivot of 1e-145: that row is not eliminated, although its
                      // multiplier would be 1e-6
                      FailureCase{3,
                                  {{{1e-145, 0}, {1, 0}, {0, 0}},
                                   {{1e-151, 0}, {1, 0}, {1, 0}},
                                   {{1e-145, 0}, {0, 0}, {1, 0}}},
                                  0},
                      FailureCase{2, {{{1, 0}, {2, 0}}, {{2, 0}, {4, 0}}}, 2}, // zero last pivot
                      FailureCase{1, {{{1e-151, 0}}}, 2}, FailureCase{260, {}, 2}, FailureCase{60, {}, 2}));

TEST(GaussBlocked, OrderBelowOneIsErrorOne) {
  std::vector<int> pivots;
  std::uint8_t err = 9;
  GaussFactorizeBlocked(0, nullptr, pivots, err);
  EXPECT_EQ(err, 1);
  GaussSolveMany(-1, nullptr, pivots, 1, nullptr, nullptr, err);
  EXPECT_EQ(err, 1);
}

} // namespace
} // namespace quelmar
