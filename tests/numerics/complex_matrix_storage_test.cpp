#include <cstddef>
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

// A matrix large enough to be cleared by pieces on several threads: every entry of every row is
// cleared, whatever order its rows were exchanged into.
TEST(ComplexMatrixStorage, LargeMatrixIsClearedWholeWithRowsExchanged) {
  const int n = 1030, m = 1100; // 18 MB, rows not a multiple of a piece
  PComplexMatrix M = nullptr;
  AllocComplexMatrix(M, n, m);
  std::swap(M[0], M[n - 1]);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      M[i][j] = {1.0 + i, -1.0 - j};
  ZeroComplexMatrix(M, n, m);
  const Complesso* base = ComplexMatrixBase(M);
  for (std::size_t k = 0; k < static_cast<std::size_t>(n) * m; ++k)
    ASSERT_EQ(base[k], ComplexZero) << k;
  FreeComplexMatrix(M, n, m);
}

} // namespace quelmar
