#include <algorithm>
#include <cstddef>

#include "numerics/complex_matrix.h"

namespace quelmar {

const std::array<std::string, 3> MatrixErrorTexts = {"", "Matrix Dimension less than 1",
                                                     "No solution does exist"};

void AllocComplexVector(PComplexArray& V, int n) {
  V = new Complesso[n > 0 ? n : 0];
}

void FreeComplexVector(PComplexArray& V, int /*n*/) {
  delete[] V;
}

// The pointer block has one hidden slot in front of row 0 that keeps the start of the element
// block, so that freeing works whatever order the row pointers were exchanged into.
void AllocComplexMatrix(PComplexMatrix& M, int n, int m) {
  const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::size_t cols = m > 0 ? static_cast<std::size_t>(m) : 0;
  Complesso** block = new Complesso*[rows + 1];
  try {
    block[0] = new Complesso[rows * cols];
  } catch (...) {
    delete[] block;
    throw;
  }
  for (std::size_t i = 0; i < rows; ++i)
    block[i + 1] = block[0] + i * cols;
  M = block + 1;
}

void FreeComplexMatrix(PComplexMatrix& M, int /*n*/, int /*m*/) {
  if (M == nullptr) return;
  Complesso** block = M - 1;
  delete[] block[0];
  delete[] block;
}

Complesso* ComplexMatrixBase(PComplexMatrix M) {
  return M[-1];
}

bool RowsInMemoryOrder(PComplexMatrix M, int rows, int cols) {
  if (M == nullptr) return false;
  const Complesso* base = ComplexMatrixBase(M);
  const std::size_t stride = cols > 0 ? static_cast<std::size_t>(cols) : 0;
  for (int i = 0; i < rows; ++i)
    if (M[i] != base + static_cast<std::size_t>(i) * stride) return false;
  return true;
}

void CopyComplexMatrix(PComplexMatrix Src, PComplexMatrix Dst, int n) {
  for (int i = 0; i < n; ++i)
    std::copy(Src[i], Src[i] + n, Dst[i]);
}

void CopyComplexVector(PComplexArray Src, PComplexArray Dst, int n) {
  if (n > 0) std::copy(Src, Src + n, Dst);
}

void ZeroComplexMatrix(PComplexMatrix M, int n, int m) {
  for (int i = 0; i < n; ++i)
    if (m > 0) std::fill(M[i], M[i] + m, ComplexZero);
}

void ZeroComplexVector(PComplexArray V, int n) {
  if (n > 0) std::fill(V, V + n, ComplexZero);
}

} // namespace quelmar
