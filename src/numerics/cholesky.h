// Complex symmetric (A = A^T, not Hermitian) Cholesky factorisation A = L L^T without pivoting
// and without conjugation, for the moment-method matrix, and its forward and back substitution.
// The factor replaces the matrix in place: the lower triangle with the diagonal is L, the upper
// triangle its mirror L^T; only the input's lower triangle is read. Status is the matrix error
// byte (0 success, 1 order below 1, 2 an exactly zero diagonal; texts in MatrixErrorTexts).
#pragma once

#include <cstdint>

#include "numerics/complex_matrix.h"

namespace quelmar {

// On status 2 the matrix is left partly factorised and must not be passed to CholeskySolve.
void CholeskyFactorize(int n, PComplexMatrix A, std::uint8_t& status);

// Solves L L^T x = b with the factor from CholeskyFactorize; b and L are only read.
void CholeskySolve(int n, PComplexMatrix L, PComplexArray b, PComplexArray x, std::uint8_t& status);

// The forward (L y = b) and back (L^T x = y) passes of CholeskySolve.
void CholeskySubstitute(int n, PComplexMatrix L, PComplexArray b, PComplexArray x);

} // namespace quelmar
