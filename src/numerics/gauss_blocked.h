// Gaussian elimination factored once and reused for every right-hand side: a blocked LU with
// the program's own pivot rule (the diagonal unless its modulus is below 1e-150, then the FIRST
// later row above that floor; no search for the largest pivot), on OpenBLAS level-3 kernels.
// Results agree with ComplexLinearSolve to round-off. Error byte 0, 1 (order below 1), 2 (no
// usable pivot: the matrix is singular as ComplexLinearSolve decides it).
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// Replaces A by L (unit diagonal, below) and U (on and above the diagonal), rows exchanged
// physically: pivots[i] is the row exchanged with row i at step i (i itself when none). A
// multiplier whose element is at or below the floor is stored as zero (that row is not
// eliminated, as in ComplexLinearSolve). Pumps messages once per block column. Rows out of
// memory order are worked on through a packed copy. On error 2, A is left partly factorised.
void GaussFactorizeBlocked(int n, PComplexMatrix A, std::vector<int>& pivots, std::uint8_t& err);

// Solves A X(r) = B(r) for every row r < nrhs of B (each row one right-hand side of n
// elements) with the factors of GaussFactorizeBlocked; LU and pivots are only read, X may be B.
// Error 0, or 1 for n below 1 (X untouched).
void GaussSolveMany(int n, PComplexMatrix LU, const std::vector<int>& pivots, int nrhs, PComplexMatrix B,
                    PComplexMatrix X, std::uint8_t& err);

// The same for a real n x n matrix at a (row-major, leading dimension ld), at a quarter of the
// cost: the matrix B of a purely imaginary system i B, whose elimination makes the same row
// choices (moduli are B's). Same pivots and errors as GaussFactorizeBlocked.
void RealGaussFactorizeBlocked(int n, double* a, int ld, std::vector<int>& pivots, std::uint8_t& err);

// Solves A x = w for every row of the rows x n matrix w (leading dimension n) in place with the
// factors of RealGaussFactorizeBlocked.
void RealGaussSolveRows(int n, const double* a, int ld, const std::vector<int>& pivots, int rows, double* w);

} // namespace quelmar
