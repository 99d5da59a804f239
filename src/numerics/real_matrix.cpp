#include "numerics/real_matrix.h"

#include <cmath>

#include "numerics/real_basics.h"

namespace quelmar {

void AllocVector(TVector& V, int Ub) {
  if (Ub < 0) {
    TVector().swap(V);
    return;
  }
  V.assign(static_cast<std::size_t>(Ub) + 1, 0.0);
}

void AllocIntVector(TIntVector& V, int Ub) {
  if (Ub < 0) {
    TIntVector().swap(V);
    return;
  }
  V.assign(static_cast<std::size_t>(Ub) + 1, 0);
}

void AllocMatrix(TMatrix& A, int Ub1, int Ub2) {
  if (Ub1 < 0 || Ub2 < 0) {
    TMatrix().swap(A);
    return;
  }
  A.assign(static_cast<std::size_t>(Ub1) + 1, TVector(static_cast<std::size_t>(Ub2) + 1, 0.0));
}

void SwapRows(int I, int K, TMatrix& A, int Lb, int Ub) {
  for (int j = Lb; j <= Ub; ++j)
    FSwap(A[I][j], A[K][j]);
}

void SwapCols(int J, int K, TMatrix& A, int Lb, int Ub) {
  for (int i = Lb; i <= Ub; ++i)
    FSwap(A[i][J], A[i][K]);
}

void CopyVector(TVector& Dest, const TVector& Source, int Lb, int Ub) {
  for (int i = Lb; i <= Ub; ++i)
    Dest[i] = Source[i];
}

void CopyMatrix(TMatrix& Dest, const TMatrix& Source, int Lb1, int Lb2, int Ub1, int Ub2) {
  for (int i = Lb1; i <= Ub1; ++i)
    for (int j = Lb2; j <= Ub2; ++j)
      Dest[i][j] = Source[i][j];
}

double MinOfVector(const TVector& X, int Lb, int Ub) {
  double m = X[Lb];
  for (int i = Lb + 1; i <= Ub; ++i)
    if (X[i] < m) m = X[i];
  return m;
}

double MaxOfVector(const TVector& X, int Lb, int Ub) {
  double m = X[Lb];
  for (int i = Lb + 1; i <= Ub; ++i)
    if (X[i] > m) m = X[i];
  return m;
}

int GaussJordanInvert(const TMatrix& A, const TVector& B, int Lb, int Ub, TMatrix& AInv, TVector& X,
                      double& Det) {
  TIntVector pivotRow, pivotCol;
  TVector colStore;
  AllocIntVector(pivotRow, Ub);
  AllocIntVector(pivotCol, Ub);
  AllocVector(colStore, Ub);

  CopyMatrix(AInv, A, Lb, Lb, Ub, Ub);
  CopyVector(X, B, Lb, Ub);
  Det = 1.0;

  for (int k = Lb; k <= Ub; ++k) {
    // Full pivoting over the block not yet eliminated; on equal moduli the first element in
    // row-by-row order stays, so results are reproducible.
    double pivot = AInv[k][k];
    int r = k;
    int c = k;
    for (int i = k; i <= Ub; ++i)
      for (int j = k; j <= Ub; ++j)
        if (std::fabs(AInv[i][j]) > std::fabs(pivot)) {
          pivot = AInv[i][j];
          r = i;
          c = j;
        }
    if (std::fabs(pivot) < GaussJordanPivotThreshold) return -1;

    pivotRow[k] = r;
    pivotCol[k] = c;
    // Each row or column interchange flips the determinant's sign.
    Det = Det * pivot;
    if (r != k) Det = -Det;
    if (c != k) Det = -Det;

    if (r != k) {
      SwapRows(r, k, AInv, Lb, Ub);
      FSwap(X[r], X[k]);
    }
    if (c != k) SwapCols(c, k, AInv, Lb, Ub);

    // In-place elimination: column k of the working matrix becomes column k of the inverse.
    for (int i = Lb; i <= Ub; ++i) {
      colStore[i] = i == k ? 0.0 : AInv[i][k];
      AInv[i][k] = i == k ? 1.0 : 0.0;
    }
    for (int j = Lb; j <= Ub; ++j)
      AInv[k][j] = AInv[k][j] / pivot;
    X[k] = X[k] / pivot;
    for (int i = Lb; i <= Ub; ++i) {
      if (i == k) continue;
      const double t = colStore[i];
      for (int j = Lb; j <= Ub; ++j)
        AInv[i][j] = AInv[i][j] - t * AInv[k][j];
      X[i] = X[i] - t * X[k];
    }
  }

  // A column interchange of A permutes the unknowns: undo it on the rows of the inverse and on
  // the solution. A row interchange of A permutes the equations: undo it on the columns.
  for (int k = Ub; k >= Lb; --k)
    if (pivotCol[k] != k) {
      SwapRows(pivotCol[k], k, AInv, Lb, Ub);
      FSwap(X[pivotCol[k]], X[k]);
    }
  for (int k = Ub; k >= Lb; --k)
    if (pivotRow[k] != k) SwapCols(pivotRow[k], k, AInv, Lb, Ub);
  return 0;
}

} // namespace quelmar
