/*
 * Checks array allocation, range extremes, partial row and column swaps, and matrix inversion by
 * GaussJordanInvert. Bounds are inclusive indices throughout, so an upper bound of n means n + 1
 * elements when counting from 0. Inversion is compared with known inverses, then verified by
 * residuals on a block that starts at index 1, and lastly tried at the singularity threshold.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "numerics/real_matrix.h"

namespace quelmar {
namespace {

TEST(RealMatrix, AllocationGivesZeroFilledArraysOrEmptiesThem) {
  TVector v{1, 2, 3};
  // The bound 4 is the last index, giving five elements, and the old values 1, 2, 3 must not
  // survive.
  AllocVector(v, 4);
  EXPECT_EQ(v, TVector(5, 0.0));
  AllocVector(v, 0);
  EXPECT_EQ(v, TVector{0.0});
  // Bound 0 still means one element; -1 is what empties the array.
  AllocVector(v, -1);
  EXPECT_TRUE(v.empty());
  TIntVector iv{7};
  AllocIntVector(iv, 2);
  EXPECT_EQ(iv, TIntVector(3, 0));
  TMatrix a;
  AllocMatrix(a, 2, 3);
  ASSERT_EQ(a.size(), 3u);
  for (const auto& row : a)
    EXPECT_EQ(row, TVector(4, 0.0));
  AllocMatrix(a, 3, -1);
  EXPECT_TRUE(a.empty());
}

TEST(RealMatrix, ExtremesKeepFirstAndSwapsRespectBounds) {
  const TVector x{9, 3, -1, 7, -1};
  EXPECT_EQ(MinOfVector(x, 1, 4), -1);
  EXPECT_EQ(MaxOfVector(x, 1, 4), 7); // element 0 (9) is outside the bounds
  TMatrix a{{1, 2, 3}, {4, 5, 6}};
  // The last two arguments limit the columns exchanged: only columns 1..2 trade places, so the
  // leading 1 and 4 stay.
  SwapRows(0, 1, a, 1, 2);
  EXPECT_EQ(a, (TMatrix{{1, 5, 6}, {4, 2, 3}}));
  // Here the limits are rows 0..0, so row 1 keeps its order.
  SwapCols(0, 2, a, 0, 0);
  EXPECT_EQ(a, (TMatrix{{6, 5, 1}, {4, 2, 3}}));
}

TEST(GaussJordanInvert, SmallBlocksAndDeterminantSign) {
  struct Case {
    TMatrix a;
    double det;
    TMatrix inv;
  };
  const Case cases[] = {
      {{{4}}, 4, {{0.25}}},
      // First pivot 3 at (1, 0): one row interchange only, so the sign flips once.
      {{{0, 2}, {3, 0}}, -6, {{0, 1.0 / 3}, {0.5, 0}}},
      // Pivot at (0, 1): one column interchange.
      {{{1, 4}, {2, 1}}, -7, {{-1.0 / 7, 4.0 / 7}, {2.0 / 7, -1.0 / 7}}},
      // Cyclic permutation matrix (even): determinant +1, inverse is the transpose.
      {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, 1, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      // Odd permutation scaled by 2: determinant -8.
      {{{0, 0, 2}, {0, 2, 0}, {2, 0, 0}}, -8, {{0, 0, 0.5}, {0, 0.5, 0}, {0.5, 0, 0}}},
  };
  for (const auto& c : cases) {
    // The last index, not the order: a 2 x 2 case gives n = 1.
    const int n = static_cast<int>(c.a.size()) - 1;
    TVector b(n + 1), x(n + 1);
    for (int i = 0; i <= n; ++i)
      b[i] = i + 1.0;
    TMatrix inv(n + 1, TVector(n + 1));
    double det = 0;
    ASSERT_EQ(GaussJordanInvert(c.a, b, 0, n, inv, x, det), 0);
    EXPECT_DOUBLE_EQ(det, c.det);
    for (int i = 0; i <= n; ++i) {
      double xi = 0;
      for (int j = 0; j <= n; ++j) {
        EXPECT_NEAR(inv[i][j], c.inv[i][j], 1e-15);
        // The expected solution is the known inverse times b. For the second case b = (1, 2), so x
        // = (2/3, 0.5).
        xi += c.inv[i][j] * b[j];
      }
      EXPECT_NEAR(x[i], xi, 1e-14);
    }
  }
}

TEST(GaussJordanInvert, GeneralBlockFromIndexOneLeavesInputsAndElementZero) {
  // Block rows/columns 1..4 of a 5 x 5 array; row and column 0 hold a marker.
  const TMatrix a{
      {-5, -5, -5, -5, -5}, {-5, 2, -1, 0.5, 3}, {-5, 4, 1, -2, 0}, {-5, -1, 3, 1, 2}, {-5, 0.5, 2, 4, -1}};
  const TVector b{-5, 1, 2, 3, 4};
  // 42 marks the output cells outside the block; any write to row or column 0 would replace it.
  TMatrix inv(5, TVector(5, 42.0));
  TVector x(5, 42.0);
  double det = 0;
  ASSERT_EQ(GaussJordanInvert(a, b, 1, 4, inv, x, det), 0);
  EXPECT_EQ(inv[0], TVector(5, 42.0));
  EXPECT_EQ(x[0], 42.0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(inv[i][0], 42.0);
    // Starting from -b[i] makes r the residual of row i, which is zero for an exact solution.
    double r = -b[i];
    for (int k = 1; k <= 4; ++k)
      r += a[i][k] * x[k];
    EXPECT_NEAR(r, 0.0, 1e-13);
    for (int j = 1; j <= 4; ++j) {
      double s = 0;
      for (int k = 1; k <= 4; ++k)
        s += a[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13);
    }
  }
  // Determinant by cofactor expansion along the first block row.
  auto det3 = [&](int c0, int c1, int c2) {
    return a[2][c0] * (a[3][c1] * a[4][c2] - a[3][c2] * a[4][c1]) -
           a[2][c1] * (a[3][c0] * a[4][c2] - a[3][c2] * a[4][c0]) +
           a[2][c2] * (a[3][c0] * a[4][c1] - a[3][c1] * a[4][c0]);
  };
  // Signs alternate along the row, and each det3 call names the three columns left after striking
  // out that of its factor.
  const double expected =
      a[1][1] * det3(2, 3, 4) - a[1][2] * det3(1, 3, 4) + a[1][3] * det3(1, 2, 4) - a[1][4] * det3(1, 2, 3);
  EXPECT_NEAR(det, expected, 1e-12 * std::fabs(expected));
}

TEST(GaussJordanInvert, TinyPivotIsSingular) {
  const TVector b{1, 1};
  TMatrix inv(2, TVector(2));
  TVector x(2);
  double det = 0;
  // Both rows are equal, so eliminating with the pivot 2 leaves exactly 1 - 2 * (1 / 2) = 0 as the
  // next pivot.
  EXPECT_EQ(GaussJordanInvert(TMatrix{{1, 2}, {1, 2}}, b, 0, 1, inv, x, det), -1);
  // Invertible on paper, but the threshold applies to the absolute size of a pivot, not to its
  // size relative to the matrix.
  EXPECT_EQ(GaussJordanInvert(TMatrix{{1e-151, 0}, {0, 1e-151}}, b, 0, 1, inv, x, det), -1);
  // 1e-150 itself is not below the threshold.
  EXPECT_EQ(GaussJordanInvert(TMatrix{{1e-150}}, b, 0, 0, inv, x, det), 0);
  EXPECT_EQ(det, 1e-150);
}

} // namespace
} // namespace quelmar
