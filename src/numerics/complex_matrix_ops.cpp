// Element-wise sum and difference, transposed copy and product of complex matrices.
#include "numerics/complex_matrix.h"

namespace quelmar {

// The product goes through a temporary so that C may be A or B: every A(r,k) B(k,c) is read
// before any element of C is written.
void ComplexMatrixProduct(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int rowsA, int colsA,
                          int rowsB, int colsB, std::uint8_t& err) {
  err = 0;
  if (colsA != rowsB) {
    err = 3;
    return;
  }
  const OwnedComplexMatrix product(rowsA, colsB);
  PComplexMatrix T = product.Get();
  Complesso term;
  for (int r = 0; r < rowsA; ++r)
    for (int c = 0; c < colsB; ++c)
      for (int k = 0; k < colsA; ++k) {
        CMULT(A[r][k], B[k][c], term);
        CSUM(T[r][c], term, T[r][c]);
      }
  for (int r = 0; r < rowsA; ++r)
    for (int c = 0; c < colsB; ++c)
      C[r][c] = T[r][c];
}

void ComplexMatrixSum(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      CSUM(A[i][j], B[i][j], C[i][j]);
}

void ComplexMatrixDifference(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      CSUB(A[i][j], B[i][j], C[i][j]);
}

// B (p x q) := A^T with A of q x p; in place is not possible, B must be another matrix.
void TransposeComplexMatrix(PComplexMatrix A, PComplexMatrix B, int p, int q) {
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < q; ++j)
      B[i][j] = A[j][i];
}

} // namespace quelmar
