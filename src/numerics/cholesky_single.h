// The complex symmetric Cholesky A = L L^T (no conjugation, no pivoting) in single precision, as
// the approximate inverse of an iterative refinement in double: half the time of the double
// factorisation on the same kernels. L is column-major lower with any leading dimension ld (in
// complex elements), so it can sit beside other data in a buffer; the upper part of each
// column's stretch is never touched.
#pragma once

#include <complex>

namespace quelmar {

using ComplexSingle = std::complex<float>;

// Replaces the lower triangle (column-major, leading dimension ld) of the symmetric n x n matrix
// at a by L. False when a diagonal of L comes out zero or not finite (the matrix is then left
// partly factorised).
bool FactorSingleCholesky(int n, ComplexSingle* a, int ld);

// Solves L L^T x = b in place for `count` right-hand sides, each n contiguous elements, one
// after the other.
void SolveSingleCholesky(int n, const ComplexSingle* a, int ld, int count, ComplexSingle* b);

} // namespace quelmar
