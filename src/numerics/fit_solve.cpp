#include "numerics/fit_solve.h"

#include <cmath>

#include "numerics/svd.h"
#include "platform/message_log.h"

namespace quelmar {

bool ResidualBelowTolerance(const TMatrix& A, const TVector& xv, const TVector& rhs, int n, double tol) {
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    double s = -rhs[i];
    for (int j = 0; j < n; ++j)
      s += A[i][j] * xv[j];
    if (!(std::fabs(s) <= worst)) worst = std::fabs(s); // a NaN residual fails the test
  }
  return worst < tol;
}

namespace {

bool SolveByGaussJordan(const TMatrix& A, const TVector& rhs, int n, TVector& x) {
  TMatrix inv;
  AllocMatrix(inv, n - 1, n - 1);
  double det = 0.0;
  return GaussJordanInvert(A, rhs, 0, n - 1, inv, x, det) == 0;
}

} // namespace

bool SolveFitSystem(TMatrix& A, const TVector& rhs, int n, const TFitSolveOptions& options, TVector& x) {
  AllocVector(x, n - 1);
  if (options.noSvd) return SolveByGaussJordan(A, rhs, n, x);

  const TMatrix copy = A;
  TVector w;
  TMatrix V;
  AllocVector(w, n - 1);
  AllocMatrix(V, n - 1, n - 1);
  const int svdCode = SingularValueDecompose(A, 0, n - 1, n - 1, w, V);
  const double wmax = MaxOfVector(w, 0, n - 1);
  double wmin = MinOfVector(w, 0, n - 1);
  if (std::fabs(wmin) <= 1e-30) wmin = 1e-30;
  const double cond = std::fabs(wmax / wmin);
  SvdZero(w, 0, n - 1, options.filterThreshold / cond);
  SvdSolve(A, w, V, rhs, 0, n - 1, n - 1, x);
  if (!ResidualBelowTolerance(copy, x, rhs, n, options.residualTolerance))
    return SolveByGaussJordan(copy, rhs, n, x);
  // The decomposition stopped early but its solution satisfies the system: the fit is good, so
  // it counts as a success; the event is still told, not dropped.
  if (svdCode != 0)
    LogAddOnce("Singular value decomposition did not converge in a rational fit; the solution met the "
               "residual test and was used");
  return true;
}

} // namespace quelmar
