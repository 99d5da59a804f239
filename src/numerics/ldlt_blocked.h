// The real counterpart of the blocked complex symmetric Cholesky, for a system Z = i B whose
// matrix B is real (a lossless structure: every coupling is a reactance). i B = L L^T with L
// complex is B = M D M^T with M unit lower and D real diagonal of either sign (inductive and
// capacitive parts), factored here without pivoting as the complex Cholesky is, at a quarter of
// its cost. Matrices are row-major with leading dimension ld; right-hand sides are the rows of a
// matrix of `rows` x n (leading dimension n). Pumps messages once per block column.
#pragma once

#include <cstdint>

namespace quelmar {

// Replaces the lower triangle of the symmetric n x n matrix at a by M (below the diagonal, unit
// diagonal implied) and D (on the diagonal); only the lower triangle is read, the upper is
// scratch. Status 0 success, 1 order below 1, 2 an exactly zero entry of D (the complex Cholesky
// of i B meets an exactly zero diagonal there); the matrix is then left partly factorised.
void LdltFactorizeBlocked(int n, double* a, int ld, std::uint8_t& status);

// Solves B x = w for every row of w in place, with B = M D M^T from LdltFactorizeBlocked.
void LdltSolveRows(int n, const double* a, int ld, int rows, double* w);

} // namespace quelmar
