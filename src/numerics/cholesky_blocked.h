// Fast path of the complex symmetric (A = A^T, no conjugation) Cholesky A = L L^T: a blocked
// factorisation on OpenBLAS level-3 kernels and a substitution of many right-hand sides at once.
// Same storage, statuses and root branch as CholeskyFactorize/CholeskySolve; results agree with
// them to round-off (the summation order differs). OpenBLAS's own threads do the work.
#pragma once

#include <cstdint>

#include "numerics/complex_matrix.h"

namespace quelmar {

// Replaces A by its factor in place as CholeskyFactorize does: L in the lower triangle with the
// diagonal, its mirror L^T in the upper; only the input's lower triangle is read. Status 0
// success, 1 order below 1, 2 an exactly zero diagonal of L (matrix left partly factorised).
// Pumps messages once per block column. Rows not in one strided block (exchanged pointers) are
// factorised through a packed copy, or by CholeskyFactorize if that copy cannot be allocated.
void CholeskyFactorizeBlocked(int n, PComplexMatrix A, std::uint8_t& status);

// Solves L L^T X(r) = B(r) for every row r < nrhs of B (each row one right-hand side of n
// elements) into the rows of X; L is the factor from either factorisation and is only read
// (the lower triangle on the fast path). X may be B. Status 0, or 1 for n below 1 (X untouched).
void CholeskySolveMany(int n, PComplexMatrix L, int nrhs, PComplexMatrix B, PComplexMatrix X,
                       std::uint8_t& status);

} // namespace quelmar
