#include <cstddef>
#include <cstdint>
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

// A block of 2 MiB and more starts on a huge page's boundary (else its first stretch goes in
// small pages, a fault each); smaller ones as any allocation. Each is freed by its own means.
TEST(ComplexMatrixStorage, LargeBlocksStartOnAHugePageBoundary) {
  constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
  const auto offset = [&](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % HugePage; };
  for (const int n : {470, 363}) { // 3.5 MB; just over 2 MiB
    PComplexMatrix M = nullptr;
    AllocComplexMatrix(M, n, n);
    EXPECT_EQ(offset(ComplexMatrixBase(M)), 0u) << n;
    FreeComplexMatrix(M, n, n);
  }
  const OwnedComplexBlock block = AllocComplexZeros(std::size_t{1} << 18); // 4 MiB
  EXPECT_EQ(offset(block.get()), 0u);
  EXPECT_EQ(block[(std::size_t{1} << 18) - 1], ComplexZero);
  PComplexMatrix small = nullptr;
  AllocComplexMatrix(small, 10, 10);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ComplexMatrixBase(small)) % alignof(std::max_align_t), 0u);
  FreeComplexMatrix(small, 10, 10);
}

} // namespace quelmar
