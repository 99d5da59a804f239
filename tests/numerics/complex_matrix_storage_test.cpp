#include <utility>

#include <gtest/gtest.h>

#include "numerics/complex_matrix.h"

namespace quelmar {

TEST(ComplexMatrixStorage, RowsAreContiguousAndFreeSurvivesRowExchange) {
  PComplexMatrix M = nullptr;
  AllocComplexMatrix(M, 3, 4);
  ZeroComplexMatrix(M, 3, 4);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(M[i], ComplexMatrixBase(M) + i * 4);
  M[2][3] = {7, -1};
  EXPECT_EQ(ComplexMatrixBase(M)[11].Re, 7);
  std::swap(M[0], M[2]);
  EXPECT_EQ(M[0][3].Im, -1);
  FreeComplexMatrix(M, 3, 4); // must release the block even with rows out of order (ASan/valgrind)
}

} // namespace quelmar
