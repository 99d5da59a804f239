#include <cmath>

#include <gtest/gtest.h>

#include "numerics/svd.h"

namespace quelmar {
namespace {

// Checks A = U diag(S) V^T, U^T U = I, V^T V = I and S >= 0 over rows Lb..Ub1, columns Lb..Ub2.
void ExpectDecomposition(const TMatrix& a, const TMatrix& u, const TVector& s, const TMatrix& v, int Lb,
                         int Ub1, int Ub2) {
  for (int j = Lb; j <= Ub2; ++j)
    EXPECT_GE(s[j], 0.0);
  for (int i = Lb; i <= Ub1; ++i)
    for (int j = Lb; j <= Ub2; ++j) {
      double r = 0;
      for (int k = Lb; k <= Ub2; ++k)
        r += u[i][k] * s[k] * v[j][k];
      EXPECT_NEAR(r, a[i][j], 1e-13) << i << "," << j;
    }
  for (int p = Lb; p <= Ub2; ++p)
    for (int q = Lb; q <= Ub2; ++q) {
      double vv = 0, uu = 0;
      for (int k = Lb; k <= Ub2; ++k)
        vv += v[k][p] * v[k][q];
      for (int k = Lb; k <= Ub1; ++k)
        uu += u[k][p] * u[k][q];
      EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-13);
      if (s[p] > 0 && s[q] > 0) {
        EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-13);
      }
    }
}

TEST(SingularValueDecompose, OneByOneSigns) {
  for (double a : {2.5, -2.5}) {
    TMatrix u{{a}}, v{{0}};
    TVector s{0};
    ASSERT_EQ(SingularValueDecompose(u, 0, 0, 0, s, v), 0);
    EXPECT_EQ(u[0][0], -1.0);
    EXPECT_EQ(s[0], 2.5);
    EXPECT_EQ(v[0][0], a > 0 ? -1.0 : 1.0);
  }
}

TEST(SingularValueDecompose, TallAndWideBlocksReconstruct) {
  const TMatrix tall{{1, -2, 0.5}, {3, 0.25, -1}, {-0.5, 4, 2}, {2, 1, 1}, {0, -3, 5}};
  TMatrix u = tall, v(3, TVector(3));
  TVector s(3);
  ASSERT_EQ(SingularValueDecompose(u, 0, 4, 2, s, v), 0);
  ExpectDecomposition(tall, u, s, v, 0, 4, 2);

  // Ill-conditioned (Hilbert 7 x 5, condition about 5e5): many QR sweeps.
  TMatrix hilbert(7, TVector(5));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 5; ++j)
      hilbert[i][j] = 1.0 / (i + j + 1);
  u = hilbert;
  v = TMatrix(5, TVector(5));
  s = TVector(5);
  ASSERT_EQ(SingularValueDecompose(u, 0, 6, 4, s, v), 0);
  ExpectDecomposition(hilbert, u, s, v, 0, 6, 4);

  // Fewer rows than columns: the missing singular value is 0.
  const TMatrix wide{{1, 2, 3}, {-4, 0.5, 6}};
  u = TMatrix{{1, 2, 3}, {-4, 0.5, 6}, {0, 0, 0}};
  v = TMatrix(3, TVector(3));
  s = TVector(3);
  ASSERT_EQ(SingularValueDecompose(u, 0, 1, 2, s, v), 0);
  ExpectDecomposition(wide, u, s, v, 0, 1, 2);
  EXPECT_NEAR(MinOfVector(s, 0, 2), 0.0, 1e-14);
}

// The real form [Re S, -Im S; Im S, Re S] of a complex S has each singular value twice; for this
// S (a de-embedded two-port) the iteration came down to a 2 x 2 block of equal values of opposite
// sign whose off-diagonal stayed at half a unit in the last place, and the decomposition failed.
TEST(SingularValueDecompose, FinishesOnTheRepeatedValuesOfAComplexMatrixsRealForm) {
  const double re[2][2] = {{-0x1.248f4ccd31ec9p-1, -0x1.5847c52c38996p-9},
                           {-0x1.5847c52c389aep-9, -0x1.248f4ccd31a6fp-1}};
  const double im[2][2] = {{0x1.34778f4d6feacp-2, 0x1.e037099d9922ap-8},
                           {0x1.e037099d9921cp-8, 0x1.34778f4d707b5p-2}};
  TMatrix a(4, TVector(4));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      a[r][c] = a[r + 2][c + 2] = re[r][c];
      a[r][c + 2] = -im[r][c];
      a[r + 2][c] = im[r][c];
    }
  TMatrix u = a, v(4, TVector(4));
  TVector s(4);
  ASSERT_EQ(SingularValueDecompose(u, 0, 3, 3, s, v), 0);
  ExpectDecomposition(a, u, s, v, 0, 3, 3);
  EXPECT_NEAR(MaxOfVector(s, 0, 3), 0.6517096762013161, 1e-14);
}

TEST(SvdZero, ToleranceIsRelativeToLargest) {
  TVector s{5, 1, 5, 4.999};
  SvdZero(s, 0, 3, 0.0);
  EXPECT_EQ(s, (TVector{5, 1, 5, 4.999}));
  SvdZero(s, 0, 3, 1.0);
  EXPECT_EQ(s, (TVector{5, 0, 5, 0}));
}

TEST(SvdSolve, RankDeficientLeastSquaresGivesMinimumNormSolution) {
  // Rows and columns counted from 1; the third column is the sum of the first two, so the
  // solutions of the least-squares problem form the line x0 + t (1, 1, -1). b is not in the
  // range of A.
  const TMatrix a{{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 2}, {0, 2, -1, 1}};
  const TVector b{0, 1, 2, 0, 5};
  TMatrix u = a, v(4, TVector(4));
  TVector s(4), x(4, 0.0);
  ASSERT_EQ(SingularValueDecompose(u, 1, 4, 3, s, v), 0);
  ExpectDecomposition(a, u, s, v, 1, 4, 3);
  SvdZero(s, 1, 3, 1e-12);
  EXPECT_EQ(s[1] * s[2] * s[3], 0.0); // exactly one value zeroed
  SvdSolve(u, s, v, b, 1, 4, 3, x);
  // Normal equations A^T (A x - b) = 0 ...
  for (int j = 1; j <= 3; ++j) {
    double g = 0;
    for (int i = 1; i <= 4; ++i) {
      double r = -b[i];
      for (int k = 1; k <= 3; ++k)
        r += a[i][k] * x[k];
      g += a[i][j] * r;
    }
    EXPECT_NEAR(g, 0.0, 1e-12);
  }
  // ... and no component along the null space (smallest norm).
  EXPECT_NEAR(x[1] + x[2] - x[3], 0.0, 1e-12);
  EXPECT_EQ(x[0], 0.0);
}

} // namespace
} // namespace quelmar
