// Real vectors and matrices of the numeric kit, indexed 0..Ub (an array allocated for upper
// index Ub holds Ub + 1 zero-filled elements), with copy, swap and extreme-value routines and a
// Gauss-Jordan inversion with full pivoting that also solves one system and gives the
// determinant. Every routine works on the caller's elements within the explicit bounds it gets
// (callers counting from 1 never touch element 0) and checks no bound against the allocation.
// Failures come back as an integer code (0 success); nothing throws except std::bad_alloc.
#pragma once

#include <vector>

namespace quelmar {

using TVector = std::vector<double>;
using TIntVector = std::vector<int>;
using TMatrix = std::vector<TVector>; // A[i][j]: row i, column j; each row its own array

// Ub < 0 empties the array (its storage released); otherwise elements 0..Ub, all 0.
void AllocVector(TVector& V, int Ub);
void AllocIntVector(TIntVector& V, int Ub);
// Ub1 < 0 or Ub2 < 0 empties A; otherwise rows 0..Ub1 of columns 0..Ub2, all 0.
void AllocMatrix(TMatrix& A, int Ub1, int Ub2);

void SwapRows(int I, int K, TMatrix& A, int Lb, int Ub); // columns Lb..Ub
void SwapCols(int J, int K, TMatrix& A, int Lb, int Ub); // rows Lb..Ub
void CopyVector(TVector& Dest, const TVector& Source, int Lb, int Ub);
void CopyMatrix(TMatrix& Dest, const TMatrix& Source, int Lb1, int Lb2, int Ub1, int Ub2);
// Need Lb <= Ub; the first extreme element in index order wins.
double MinOfVector(const TVector& X, int Lb, int Ub);
double MaxOfVector(const TVector& X, int Lb, int Ub);

// Pivots of modulus below this count as zero.
inline constexpr double GaussJordanPivotThreshold = 1e-150;

// AInv := inverse of A[Lb..Ub][Lb..Ub], X := solution of A x = B, Det := det A; A and B are
// left unchanged. Returns 0, or -1 when a pivot falls below the threshold (outputs then hold the
// partial elimination and are unusable). AInv and X must be allocated up to Ub.
int GaussJordanInvert(const TMatrix& A, const TVector& B, int Lb, int Ub, TMatrix& AInv, TVector& X,
                      double& Det);

} // namespace quelmar
