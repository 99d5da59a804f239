#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/real_eigen.h"

namespace quelmar {
namespace {

using Cx = std::complex<double>;

// Every expected root must be matched by a distinct computed one.
void ExpectSameRoots(std::vector<Cx> got, const std::vector<Cx>& expected, double tol) {
  ASSERT_EQ(got.size(), expected.size());
  for (const Cx& e : expected) {
    auto best = std::min_element(got.begin(), got.end(),
                                 [&](const Cx& a, const Cx& b) { return std::abs(a - e) < std::abs(b - e); });
    EXPECT_NEAR(std::abs(*best - e), 0.0, tol) << "root " << e;
    got.erase(best);
  }
}

TEST(GeneralEigenvalues, RandomMatrixMatchesTraceAndDeterminantIdentities) {
  // A fixed non-symmetric 6 x 6 matrix with entries in [-1, 1), from a small LCG.
  const int n = 6;
  TMatrix a(n, TVector(n));
  unsigned state = 12345;
  for (auto& row : a)
    for (double& v : row) {
      state = state * 1103515245u + 12345u;
      v = static_cast<double>((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
  // Reference invariants: trace(A), trace(A^2) and det(A) (Gaussian elimination, partial pivoting).
  double tr = 0, tr2 = 0;
  for (int i = 0; i < n; ++i) {
    tr += a[i][i];
    for (int k = 0; k < n; ++k)
      tr2 += a[i][k] * a[k][i];
  }
  TMatrix lu = a;
  double det = 1;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(lu[i][k]) > std::fabs(lu[p][k])) p = i;
    if (p != k) {
      std::swap(lu[p], lu[k]);
      det = -det;
    }
    det *= lu[k][k];
    for (int i = k + 1; i < n; ++i) {
      const double f = lu[i][k] / lu[k][k];
      for (int j = k; j < n; ++j)
        lu[i][j] -= f * lu[k][j];
    }
  }

  TMatrix work = a;
  TVector wr(n, 0.0), wi(n, 0.0);
  ASSERT_EQ(GeneralEigenvalues(work, 0, n - 1, wr, wi), 0);
  Cx sum = 0, sum2 = 0, prod = 1;
  for (int j = 0; j < n; ++j) {
    const Cx l(wr[j], wi[j]);
    sum += l;
    sum2 += l * l;
    prod *= l;
    if (wi[j] > 0) { // a complex pair: positive imaginary part first, conjugate next
      ASSERT_LT(j + 1, n);
      EXPECT_EQ(wr[j + 1], wr[j]);
      EXPECT_EQ(wi[j + 1], -wi[j]);
    }
  }
  EXPECT_NEAR(sum.real(), tr, 1e-12);
  EXPECT_NEAR(sum2.real(), tr2, 1e-12);
  EXPECT_NEAR(prod.real(), det, 1e-12);
  EXPECT_NEAR(sum.imag(), 0.0, 1e-12);
  EXPECT_NEAR(prod.imag(), 0.0, 1e-12);
}

TEST(GeneralEigenvalues, CyclicPermutationNeedsExceptionalShifts) {
  // The standard QR shift stalls on a cyclic permutation (all eigenvalues on the unit circle);
  // the exceptional shifts after 10 and 20 iterations break the cycle. Eigenvalues: the fourth
  // roots of unity.
  TMatrix a{{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  TVector wr(4), wi(4);
  ASSERT_EQ(GeneralEigenvalues(a, 0, 3, wr, wi), 0);
  std::vector<Cx> got;
  for (int j = 0; j < 4; ++j)
    got.emplace_back(wr[j], wi[j]);
  ExpectSameRoots(got, {1, -1, Cx(0, 1), Cx(0, -1)}, 1e-12);
}

TEST(GeneralEigenvalues, UpperTriangularGivesItsDiagonalExactly) {
  TMatrix a{{0, 0, 0, 0}, {0, 3, 1, -2}, {0, 0, -1.5, 7}, {0, 0, 0, 0.25}};
  TVector wr(4, 9.0), wi(4, 9.0);
  ASSERT_EQ(GeneralEigenvalues(a, 1, 3, wr, wi), 0);
  EXPECT_EQ(wr, (TVector{9, 3, -1.5, 0.25}));
  EXPECT_EQ(wi, (TVector{9, 0, 0, 0}));
}

TEST(PolynomialRoots, PositionsAndRealCount) {
  TVector xr(3), xi(3);
  // x^2 - 3x + 2: roots 2 then 1.
  EXPECT_EQ(PolynomialRoots(TVector{2, -3, 1}, 2, xr, xi), 2);
  EXPECT_DOUBLE_EQ(xr[1], 2.0);
  EXPECT_DOUBLE_EQ(xr[2], 1.0);
  EXPECT_EQ(xi[1], 0.0);
  // x^2 + 1: +i then -i, no real root.
  EXPECT_EQ(PolynomialRoots(TVector{1, 0, 1}, 2, xr, xi), 0);
  EXPECT_NEAR(xr[1], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(xi[1], 1.0);
  EXPECT_DOUBLE_EQ(xi[2], -1.0);
  // 3 + 2x: -1.5.
  EXPECT_EQ(PolynomialRoots(TVector{3, 2}, 1, xr, xi), 1);
  EXPECT_EQ(xr[1], -1.5);
  EXPECT_EQ(xr[0], -1.5); // element 0 keeps a copy of the first root
}

TEST(PolynomialRoots, ZeroConstantTermAndComplexPairs) {
  struct Case {
    const char* name;
    TVector coef; // ascending powers
    std::vector<Cx> roots;
    int realCount;
  };
  const Case cases[] = {
      // x (x - 1)(x - 2)(x + 3) = x^4 - 7x^2 + 6x
      {"zero constant, real roots", {0, 6, -7, 0, 1}, {0, 1, 2, -3}, 4},
      // x (x - 2)(x^2 + 1) = x^4 - 2x^3 + x^2 - 2x
      {"zero constant, complex pair", {0, -2, 1, -2, 1}, {0, 2, Cx(0, 1), Cx(0, -1)}, 2},
      // x^2 (x^2 + 2x + 5): double root 0 and -1 +- 2i
      {"double zero root", {0, 0, 5, 2, 1}, {0, 0, Cx(-1, 2), Cx(-1, -2)}, 2},
      // (x^2 + 1)(x^2 - 2x + 2)(x - 3) = x^5 - 5x^4 + 9x^3 - 11x^2 + 8x - 6
      {"two complex pairs", {-6, 8, -11, 9, -5, 1}, {Cx(0, 1), Cx(0, -1), Cx(1, 1), Cx(1, -1), 3}, 1},
  };
  for (const auto& c : cases) {
    const int deg = static_cast<int>(c.coef.size()) - 1;
    TVector xr(deg + 1), xi(deg + 1);
    EXPECT_EQ(PolynomialRoots(c.coef, deg, xr, xi), c.realCount) << c.name;
    std::vector<Cx> got;
    for (int j = 1; j <= deg; ++j)
      got.emplace_back(xr[j], xi[j]);
    ExpectSameRoots(got, c.roots, 1e-7); // a double root is only good to sqrt(eps)
  }
}

} // namespace
} // namespace quelmar
