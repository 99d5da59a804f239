// The square real systems of the rational fits (network-data interpolation, SPICE model
// extraction): a filtered singular value decomposition by default, checked by its residual and
// replaced by Gauss-Jordan elimination when the residual is too large, or Gauss-Jordan
// elimination alone. The fits' systems are badly scaled (powers of the normalised frequency up
// to twice the sample count), so the decomposition drops the singular values that are small
// against the smallest one rather than trusting a plain elimination.
#pragma once

#include "numerics/real_matrix.h"

namespace quelmar {

// max_i |sum_j A[i][j] x[j] - rhs[i]| (i, j < n) is strictly below tol; a NaN residual fails.
bool ResidualBelowTolerance(const TMatrix& A, const TVector& xv, const TVector& rhs, int n, double tol);

struct TFitSolveOptions {
  bool noSvd = false;             // Gauss-Jordan only
  double filterThreshold = 1000.; // singular values below this times the smallest are dropped
  double residualTolerance = 0.001;
};

// Solves A x = rhs for the n x n block from index 0 into x (allocated here). A is overwritten by
// the decomposition's U on the SVD path. True on success. A decomposition that did not converge
// but whose solution meets the residual test is a success; the message log is told once.
bool SolveFitSystem(TMatrix& A, const TVector& rhs, int n, const TFitSolveOptions& options, TVector& x);

} // namespace quelmar
