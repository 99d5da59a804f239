#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/cholesky.h"
#include "platform/events.h"

namespace quelmar {
namespace {

using testing::TestMatrix;

struct PumpCounter {
  int count = 0;
  PumpCounter() {
    SetProcessMessagesHook([this] { ++count; });
  }
  ~PumpCounter() { SetProcessMessagesHook({}); }
};

// A complex symmetric (not Hermitian) system of order 5 whose diagonal sends several pivots
// through CSQRT's third-quadrant branch (A(0,0) = -1 - 1e-3 j). Upper triangle mirrored.
void FillSymmetric(TestMatrix& a, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      Complesso z{0.3 * (i + 1) - 0.2 * j, 0.1 * (i - 2 * j) + 0.05};
      if (i == j) z = {i == 0 ? -1.0 : 3.0 + i, i == 0 ? -1e-3 : -0.5 * i};
      a(i, j) = z;
      a(j, i) = z;
    }
}

TEST(Cholesky, AgreesWithGaussOnAComplexSymmetricSystem) {
  const int n = 5;
  TestMatrix a(n, n), gauss(n, n);
  FillSymmetric(a, n);
  FillSymmetric(gauss, n);
  std::vector<Complesso> b(n), bGauss(n), x(n), xGauss(n);
  for (int i = 0; i < n; ++i)
    b[i] = bGauss[i] = {1.0 + i, 0.5 - i};

  std::uint8_t status = 9;
  {
    PumpCounter pumps;
    CholeskyFactorize(n, a.M, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pumps.count, n); // once per column
  }
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(a(i, i).Re + a(i, i).Im, 0) << i; // CSQRT's half-plane
    for (int j = 0; j < i; ++j)
      EXPECT_EQ(a(j, i), a(i, j)) << i << "," << j; // mirrored
  }
  EXPECT_LT(a(0, 0).Re, 0); // sqrt(-1 - 1e-3 j) on the program's branch
  {
    PumpCounter pumps;
    CholeskySolve(n, a.M, b.data(), x.data(), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pumps.count, 2 * (n - 1)); // once per row of each substitution pass
  }
  ComplexLinearSolve(n, gauss.M, bGauss.data(), xGauss.data(), status);
  ASSERT_EQ(status, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(x[i].Re, xGauss[i].Re, 1e-12) << i;
    EXPECT_NEAR(x[i].Im, xGauss[i].Im, 1e-12) << i;
  }
}

TEST(Cholesky, ReadsOnlyTheLowerTriangle) {
  TestMatrix a{{{2, 0}, {1e9, -4}}, {{1, 0}, {2, 0}}}; // garbage above the diagonal
  std::uint8_t status = 9;
  CholeskyFactorize(2, a.M, status);
  ASSERT_EQ(status, 0);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(a(1, 0).Re, r, 1e-15);
  EXPECT_EQ(a(0, 1), a(1, 0));
  std::vector<Complesso> b = {{3, 0}, {3, 0}}, x(2);
  CholeskySolve(2, a.M, b.data(), x.data(), status);
  EXPECT_EQ(status, 0);
  for (const Complesso& xi : x) {
    EXPECT_NEAR(xi.Re, 1, 1e-15);
    EXPECT_NEAR(xi.Im, 0, 1e-15);
  }
}

TEST(Cholesky, OrderOneCases) {
  struct Case {
    Complesso a, b, factor, x;
  };
  const Case cases[] = {
      {{4, 0}, {8, 0}, {2, 0}, {2, 0}},
      {{-1, 0}, {1, 0}, {std::cos(3.141592653589793 / 2), 1}, {-1, 0}}, // CSQRT(-1) ~ (6e-17, 1)
      {{1e-150, 0}, {1e-150, 0}, {1e-75, 0}, {1, 0}},                   // tiny but not zero: passes
  };
  for (const Case& c : cases) {
    TestMatrix a{{c.a}};
    std::uint8_t status = 9;
    CholeskyFactorize(1, a.M, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(a(0, 0).Re, c.factor.Re, 1e-15 * MODULO(c.factor));
    EXPECT_NEAR(a(0, 0).Im, c.factor.Im, 1e-15 * MODULO(c.factor));
    Complesso b = c.b, x;
    CholeskySolve(1, a.M, &b, &x, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x.Re, c.x.Re, 1e-15 * std::fabs(c.x.Re));
    EXPECT_NEAR(x.Im, c.x.Im, 1e-15);
  }
}

TEST(Cholesky, ErrorsLeaveTheSolutionAlone) {
  // An exactly zero diagonal of the factor: CSQRT(4 - 2*2) = 0 in the second column.
  TestMatrix singular{{{1, 0}, {2, 0}}, {{2, 0}, {4, 0}}};
  std::uint8_t status = 9;
  PumpCounter pumps;
  CholeskyFactorize(2, singular.M, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(MatrixErrorTexts[status], "No solution does exist");
  EXPECT_EQ(pumps.count, 1); // stopped before the failing column's pump

  // The modulus behind CSQRT is the unscaled sqrt(Re^2 + Im^2): for 1e-300 the square
  // underflows to 0, the root is exactly 0 and the factorisation reports status 2.
  TestMatrix tiny{{{1e-300, 0}}};
  CholeskyFactorize(1, tiny.M, status);
  EXPECT_EQ(status, 2);

  const Complesso unset{-7, 7};
  Complesso x = unset, b{1, 0};
  CholeskyFactorize(0, singular.M, status);
  EXPECT_EQ(status, 1);
  CholeskySolve(0, singular.M, &b, &x, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(x, unset);
}

} // namespace
} // namespace quelmar
