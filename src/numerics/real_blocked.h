// Real counterparts of the blocked complex factorisations, for a system Z = i B whose matrix B is
// real (a lossless structure: every coupling is a reactance). i B = L L^T with L complex is
// B = M D M^T with M unit lower and D real diagonal of either sign (inductive and capacitive
// parts), factored without pivoting as the complex Cholesky is; Gaussian elimination of i B
// with the program's own pivot rule makes the same row choices as that of B. Either costs a
// quarter of its complex counterpart. Matrices are row-major with leading dimension ld; right-
// hand sides are the rows of a matrix of `rows` x n (leading dimension n). Pumps messages once
// per block column.
#pragma once

#include <cstdint>
#include <vector>

namespace quelmar {

// Replaces the lower triangle of the symmetric n x n matrix at a by M (below the diagonal, unit
// diagonal implied) and D (on the diagonal); only the lower triangle is read, the upper is
// scratch. Status 0 success, 1 order below 1, 2 an exactly zero entry of D (the complex Cholesky
// of i B meets an exactly zero diagonal there); the matrix is then left partly factorised.
void LdltFactorizeBlocked(int n, double* a, int ld, std::uint8_t& status);

// Solves B x = w for every row of w in place, with B = M D M^T from LdltFactorizeBlocked.
void LdltSolveRows(int n, const double* a, int ld, int rows, double* w);

// Replaces the n x n matrix at a by L (unit, below) and U (on and above the diagonal), rows
// exchanged physically, pivots[i] the row exchanged with row i: the pivot rule and statuses of
// GaussFactorizeBlocked (the diagonal unless its modulus is below 1e-150, then the first later
// row above it; multipliers at or below it are stored as zero).
void RealGaussFactorizeBlocked(int n, double* a, int ld, std::vector<int>& pivots, std::uint8_t& err);

// Solves A x = w for every row of w in place with the factors of RealGaussFactorizeBlocked.
void RealGaussSolveRows(int n, const double* a, int ld, const std::vector<int>& pivots, int rows, double* w);

} // namespace quelmar
