// Singular value decomposition A = U diag(S) V^T of a real block (Golub-Reinsch: Householder
// bidiagonalisation, then implicitly shifted QR), the zeroing of relatively small singular
// values and the least-squares solution from the decomposition. Uses the types of
// real_matrix.h within caller-given bounds; the caller allocates S, V and X. Singular values
// come out non-negative and unsorted. Non-convergence is returned as a negative code.
#pragma once

#include "numerics/real_matrix.h"

namespace quelmar {

// The matrix is rows Lb..Ub1, columns Lb..Ub2 of A; A is overwritten by U (same block),
// S[Lb..Ub2] receives the singular values and V[Lb..Ub2][Lb..Ub2] receives V (not V^T).
// Returns 0, or -k when value k did not converge in 30 QR steps (U, S, V then incomplete).
int SingularValueDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V);

// Sets to 0 every S[i] strictly below Tol times the largest of S[Lb..Ub].
void SvdZero(TVector& S, int Lb, int Ub, double Tol);

// X[Lb..Ub2] := V diag(1/S) U^T B, where a singular value that is not strictly positive
// contributes 0 (the minimum-norm least-squares solution after SvdZero).
void SvdSolve(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb, int Ub1,
              int Ub2, TVector& X);

} // namespace quelmar
