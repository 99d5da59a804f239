// Eigenvalues and eigenvectors of a complex square matrix, and a square root R = V D^(1/2) V^-1
// of it, through LAPACK's generalised eigensolver ZGGEV called with the identity as second
// matrix. Both routines check their result before reporting success; failures (including
// allocation failure) come back as a message text in Msg, empty on success, and nothing is
// thrown. The caller allocates every output with its final size; outputs are unusable when Msg
// is not empty, except R, which is returned even when its check fails.
#pragma once

#include <string>

#include "numerics/complex_matrix.h"

namespace quelmar {

// Lambda[j] is the j-th eigenvalue (in LAPACK's order) and column j of V its eigenvector.
// The check demands |(M - Lambda I) v| below 1e-9 absolute in every component.
void ComplexEigenvalues(PComplexMatrix M, PComplexMatrix& V, PComplexArray& Lambda, int n, std::string& Msg);

// R with R R = M; the square roots of the eigenvalues take CSQRT's branch (Re + Im >= 0).
void ComplexMatrixSqrt(PComplexMatrix M, PComplexMatrix& R, int n, std::string& Msg);

} // namespace quelmar
