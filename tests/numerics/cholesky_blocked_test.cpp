#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/cholesky.h"
#include "numerics/cholesky_blocked.h"
#include "platform/events.h"

namespace quelmar {
namespace {

using testing::TestMatrix;

// A matrix reached through its own row pointers; Reversed puts row 0 last in memory, so the
// rows are not one forward-strided block and the blocked routines take their copy paths.
struct RowView {
  TestMatrix storage;
  std::vector<Complesso*> rows;
  RowView(int n, bool reversed) : storage(n, n), rows(n) {
    for (int i = 0; i < n; ++i)
      rows[i] = storage.M[reversed ? n - 1 - i : i];
  }
  PComplexMatrix M() { return rows.data(); }
};

// Complex symmetric and diagonally dominant; every third diagonal is about -2n - 0.5j, whose
// CSQRT root lies in the second quadrant (Re < 0), off the principal branch. The upper
// triangle holds NaN: both paths must read only the lower one.
void FillSymmetric(PComplexMatrix a, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      a[i][j] = {u(gen), u(gen)};
      if (j < i) a[j][i] = {nan, nan};
    }
  for (int i = 0; i < n; ++i)
    a[i][i] = (i % 3 == 0) ? Complesso{-2.0 * n, -0.5} : Complesso{2.0 * n, 0.3 * n};
}

double MaxAbs(PComplexMatrix a, int rows, int cols) {
  double m = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      m = std::max(m, std::hypot(a[i][j].Re, a[i][j].Im));
  return m;
}

// max |a - b| / max |b| over all elements.
double RelativeDifference(PComplexMatrix a, PComplexMatrix b, int rows, int cols) {
  double d = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      d = std::max(d, std::hypot(a[i][j].Re - b[i][j].Re, a[i][j].Im - b[i][j].Im));
  return d / MaxAbs(b, rows, cols);
}

struct SizeCase {
  int n;
  bool reversedRows;
};

class CholeskyBlockedAgreement : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CholeskyBlockedAgreement, FactorAndSolutionsMatchTheReference) {
  const int n = GetParam().n;
  const int nrhs = 3;
  RowView fast(n, GetParam().reversedRows);
  TestMatrix ref(n, n);
  FillSymmetric(fast.M(), n, 11 + n);
  FillSymmetric(ref.M, n, 11 + n);

  std::uint8_t status = 9;
  int pumps = 0;
  SetProcessMessagesHook([&pumps] { ++pumps; });
  CholeskyFactorizeBlocked(n, fast.M(), status);
  SetProcessMessagesHook({});
  ASSERT_EQ(status, 0);
  EXPECT_GE(pumps, 1);
  EXPECT_LE(pumps, n);
  CholeskyFactorize(n, ref.M, status);
  ASSERT_EQ(status, 0);

  EXPECT_LT(RelativeDifference(fast.M(), ref.M, n, n), 1e-12); // both triangles: L and its mirror
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j)
      ASSERT_EQ(fast.M()[j][i], fast.M()[i][j]) << i << "," << j;
    if (i % 3 == 0) {
      EXPECT_LT(fast.M()[i][i].Re, 0.0) << i; // second-quadrant root kept
    }
  }

  TestMatrix b(nrhs, n), x(nrhs, n);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int r = 0; r < nrhs; ++r)
    for (int c = 0; c < n; ++c)
      b(r, c) = {u(gen), u(gen)};
  CholeskySolveMany(n, fast.M(), nrhs, b.M, x.M, status);
  ASSERT_EQ(status, 0);
  TestMatrix xRef(nrhs, n);
  for (int r = 0; r < nrhs; ++r) {
    CholeskySolve(n, ref.M, b.M[r], xRef.M[r], status);
    ASSERT_EQ(status, 0);
  }
  EXPECT_LT(RelativeDifference(x.M, xRef.M, nrhs, n), 1e-12);
}

// Around the leaf (32) and block-column (192) widths, below one leaf, and with rows out of
// memory order.
INSTANTIATE_TEST_SUITE_P(Sizes, CholeskyBlockedAgreement,
                         ::testing::Values(SizeCase{1, false}, SizeCase{7, false}, SizeCase{33, false},
                                           SizeCase{130, false}, SizeCase{261, false}, SizeCase{45, true},
                                           SizeCase{150, true}));

TEST(CholeskySolveMany, EqualsRowByRowReferenceSolvesOnTheReferenceFactor) {
  const int n = 140;
  const int nrhs = 4;
  TestMatrix a(n, n);
  FillSymmetric(a.M, n, 3);
  std::uint8_t status = 9;
  CholeskyFactorize(n, a.M, status);
  ASSERT_EQ(status, 0);
  TestMatrix b(nrhs, n), xRef(nrhs, n);
  for (int r = 0; r < nrhs; ++r)
    for (int c = 0; c < n; ++c)
      b(r, c) = {std::sin(r + 0.1 * c), std::cos(0.3 * r * c)};
  for (int r = 0; r < nrhs; ++r)
    CholeskySolve(n, a.M, b.M[r], xRef.M[r], status);
  CholeskySolveMany(n, a.M, nrhs, b.M, b.M, status); // in place: X is B
  ASSERT_EQ(status, 0);
  EXPECT_LT(RelativeDifference(b.M, xRef.M, nrhs, n), 1e-12);

  CholeskySolveMany(0, a.M, nrhs, b.M, b.M, status);
  EXPECT_EQ(status, 1);
}

// A = L L^T from an integer L with L(z,z) = 0 and unit diagonal elsewhere: every sum and
// quotient is exact in any order, so both paths meet the exactly zero diagonal at column z.
struct FailureCase {
  int n;
  int zeroColumn;
};

class CholeskyBlockedFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CholeskyBlockedFailure, StatusMatchesTheReference) {
  const auto [n, z] = GetParam();
  std::vector<Complesso> l(static_cast<std::size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < i; ++k)
      l[i * n + k] = {static_cast<double>((i + 2 * k) % 3 - 1), static_cast<double>((i * k) % 2)};
  for (int i = 0; i < n; ++i)
    l[i * n + i] = (i == z) ? ComplexZero : ComplexOne;
  TestMatrix fast(n, n), ref(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      Complesso s = ComplexZero;
      for (int k = 0; k <= j; ++k) {
        const Complesso p = l[i * n + k];
        const Complesso q = l[j * n + k];
        s = {s.Re + p.Re * q.Re - p.Im * q.Im, s.Im + p.Re * q.Im + p.Im * q.Re};
      }
      fast(i, j) = ref(i, j) = s;
    }
  std::uint8_t fastStatus = 9, refStatus = 9;
  CholeskyFactorizeBlocked(n, fast.M, fastStatus);
  CholeskyFactorize(n, ref.M, refStatus);
  EXPECT_EQ(refStatus, 2);
  EXPECT_EQ(fastStatus, refStatus);
}

INSTANTIATE_TEST_SUITE_P(ZeroDiagonals, CholeskyBlockedFailure,
                         ::testing::Values(FailureCase{2, 1}, FailureCase{40, 0}, FailureCase{200, 150},
                                           FailureCase{260, 259}));

TEST(CholeskyFactorizeBlocked, OrderBelowOneIsStatusOne) {
  std::uint8_t status = 9;
  CholeskyFactorizeBlocked(0, nullptr, status);
  EXPECT_EQ(status, 1);
}

} // namespace
} // namespace quelmar
