/*
 * Checks complex product, sum, difference and transpose on small integer matrices, whose results
 * are exact in double, so whole matrices are compared with EXPECT_EQ. Several calls write the
 * result over an operand, which an element-by-element product could not survive.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/complex_matrix.h"

namespace quelmar {
namespace {

using testing::TestMatrix;
using Rows = std::vector<std::vector<Complesso>>;

TEST(ComplexMatrixProduct, RefusesMismatchedInnerDimensionsAndLeavesCUntouched) {
  TestMatrix a(2, 3), b(2, 2);
  TestMatrix c{{{5, 5}, {5, 5}}, {{5, 5}, {5, 5}}};
  std::uint8_t err = 0;
  // The sizes are rows and columns of A, then of B: 3 columns against 2 rows gives code 3.
  ComplexMatrixProduct(a.M, b.M, c.M, 2, 3, 2, 2, err);
  EXPECT_EQ(err, 3);
  EXPECT_EQ(c.Rows(), (Rows{{{5, 5}, {5, 5}}, {{5, 5}, {5, 5}}}));
}

TEST(ComplexMatrixProduct, RectangularAndIntoItsOwnOperand) {
  // (2 x 3)(3 x 1): [1 j 2; 0 1 -j] [1; 1; j] = [1 + 3j; 2]
  TestMatrix a{{{1, 0}, {0, 1}, {2, 0}}, {{0, 0}, {1, 0}, {0, -1}}};
  TestMatrix b{{{1, 0}}, {{1, 0}}, {{0, 1}}};
  TestMatrix c(2, 1);
  std::uint8_t err = 9;
  ComplexMatrixProduct(a.M, b.M, c.M, 2, 3, 3, 1, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(c.Rows(), (Rows{{{1, 3}}, {{2, 0}}}));

  // A := A A: [1 j; 2 0]^2 = [1+2j j; 2 2j]
  TestMatrix s{{{1, 0}, {0, 1}}, {{2, 0}, {0, 0}}};
  // Writing entries straight into S would spoil later ones: with S(0,0) already 1+2j, S(0,1) would
  // become (1+2j)j = -2+j instead of j.
  ComplexMatrixProduct(s.M, s.M, s.M, 2, 2, 2, 2, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(s.Rows(), (Rows{{{1, 2}, {0, 1}}, {{2, 0}, {0, 2}}}));
}

TEST(ComplexMatrixOps, SumDifferenceInPlaceAndTranspose) {
  TestMatrix a{{{1, 2}, {3, 4}, {5, 6}}, {{0, 1}, {1, 0}, {-1, -1}}};
  TestMatrix b{{{1, 1}, {1, 1}, {1, 1}}, {{2, 2}, {2, 2}, {2, 2}}};
  ComplexMatrixSum(a.M, b.M, a.M, 2, 3);
  EXPECT_EQ(a.Rows(), (Rows{{{2, 3}, {4, 5}, {6, 7}}, {{2, 3}, {3, 2}, {1, 1}}}));
  // A already holds A + B, so subtracting B into B must give back the original A.
  ComplexMatrixDifference(a.M, b.M, b.M, 2, 3);
  EXPECT_EQ(b.Rows(), (Rows{{{1, 2}, {3, 4}, {5, 6}}, {{0, 1}, {1, 0}, {-1, -1}}}));

  TestMatrix t(3, 2);
  // The sizes passed are those of the result T (3 x 2), not of the 2 x 3 source.
  TransposeComplexMatrix(b.M, t.M, 3, 2);
  EXPECT_EQ(t.Rows(), (Rows{{{1, 2}, {0, 1}}, {{3, 4}, {1, 0}}, {{5, 6}, {-1, -1}}}));
}

} // namespace
} // namespace quelmar
