// Eigenvalues (no eigenvectors) of a general real square matrix by the classical sequence
// balancing (radix 2) -> reduction to upper Hessenberg form by stabilised elementary
// similarity transformations -> double-shift QR with norm-relative deflation tests, and the
// roots of a real polynomial as the eigenvalues of its companion matrix. Types and bounds as in
// real_matrix.h; the caller allocates the output vectors. Eigenvalues stand where they were
// found (unsorted); a complex pair takes two neighbouring places, positive imaginary part
// first. Non-convergence is returned as a negative code; nothing throws except std::bad_alloc.
#pragma once

#include "numerics/real_matrix.h"

namespace quelmar {

// Balances A[Lb..Ub][Lb..Ub] in place. Lo..Hi is the block left to iterate on (rows and
// columns outside it isolate eigenvalues); Scale records the interchanges and scale factors.
void BalanceMatrix(TMatrix& A, int Lb, int Ub, int& Lo, int& Hi, TVector& Scale);

// Reduces rows and columns Lo..Hi of A to upper Hessenberg form in place; the multipliers stay
// below the subdiagonal and Perm[m] is the row interchanged with row m.
void HessenbergReduce(TMatrix& A, int Lb, int Ub, int Lo, int Hi, TIntVector& Perm);

// Eigenvalue j is Wr[j] + i Wi[j], j = Lb..Ub. Returns 0, or -en when the budget of 30 QR
// iterations per matrix row is spent with eigenvalue en unresolved. A is destroyed.
int HessenbergQrEigen(TMatrix& A, int Lb, int Ub, int Lo, int Hi, TVector& Wr, TVector& Wi);

// Balance, reduce and iterate; returns the code of HessenbergQrEigen. A is destroyed.
int GeneralEigenvalues(TMatrix& A, int Lb, int Ub, TVector& Wr, TVector& Wi);

// Roots of Coef[0] + Coef[1] x + ... + Coef[Deg] x^Deg (Deg >= 1, Coef[Deg] != 0, not tested)
// in Xr[1..Deg], Xi[1..Deg]. Returns the number of roots with an imaginary part of exactly 0,
// or the negative code of HessenbergQrEigen (roots then incomplete).
int PolynomialRoots(const TVector& Coef, int Deg, TVector& Xr, TVector& Xi);

} // namespace quelmar
