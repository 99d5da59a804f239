#include "numerics/complex_eigen.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <exception>
#include <vector>

// LAPACK's complex type is laid out as two doubles; use the C++ type for it.
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "numerics/complex.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

using LapackComplex = std::complex<double>;

// Work storage of one eigen-decomposition, owned by the call. Blocks are column-major
// (element (row, col) at col * n + row), as LAPACK expects.
struct EigenWork {
  int n = 0;
  std::vector<LapackComplex> a, b, alpha, beta, vl, vr;
  std::vector<double> rwork;
  lapack_int info = 0;

  EigenWork(PComplexMatrix M, int order) : n(order) {
    const std::size_t m = order > 0 ? static_cast<std::size_t>(order) : 0;
    a.resize(m * m);
    b.resize(m * m);
    alpha.resize(m);
    beta.resize(m);
    vl.resize(m * m);
    vr.resize(m * m);
    rwork.resize(8 * m);
    for (std::size_t col = 0; col < m; ++col) {
      for (std::size_t row = 0; row < m; ++row)
        a[col * m + row] = {M[row][col].Re, M[row][col].Im};
      b[col * m + col] = 1.0; // B = I turns the generalised problem into the ordinary one
    }
  }

  // Workspace query, then the decomposition. The Fortran interface is called directly so that a
  // negative INFO names the argument in ZGGEV's own numbering (the LAPACKE wrapper shifts it by
  // one for its layout argument).
  void Run() {
    const char jobvl = 'N';
    const char jobvr = 'V';
    const lapack_int order = n;
    lapack_int lwork = -1;
    std::vector<LapackComplex> work(n > 0 ? 2 * static_cast<std::size_t>(n) : 1);
    info = 0;
    LAPACK_zggev(&jobvl, &jobvr, &order, a.data(), &order, b.data(), &order, alpha.data(), beta.data(),
                 vl.data(), &order, vr.data(), &order, work.data(), &lwork, rwork.data(), &info);
    // An illegal argument leaves the size unset; the real call would only repeat the verdict.
    if (info != 0) return;
    lwork = static_cast<lapack_int>(work[0].real());
    if (lwork < 1) lwork = 1;
    work.assign(static_cast<std::size_t>(lwork), LapackComplex());
    LAPACK_zggev(&jobvl, &jobvr, &order, a.data(), &order, b.data(), &order, alpha.data(), beta.data(),
                 vl.data(), &order, vr.data(), &order, work.data(), &lwork, rwork.data(), &info);
  }

  // Eigenvalue j = ALPHA(j) / BETA(j), by the program's own complex division.
  Complesso Eigenvalue(int j) const {
    Complesso lambda;
    CDIV({alpha[j].real(), alpha[j].imag()}, {beta[j].real(), beta[j].imag()}, lambda);
    return lambda;
  }

  void CopyEigenvectors(PComplexMatrix V) const {
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        const LapackComplex& z = vr[static_cast<std::size_t>(col) * n + row];
        V[row][col] = {z.real(), z.imag()};
      }
  }
};

// The residual test of one eigenpair component: |r| below 1e-9 in both parts, absolute.
bool ResidualIsZero(const Complesso& r) {
  return IsEqualAbs(r.Re, 0.0) && IsEqualAbs(r.Im, 0.0);
}

} // namespace

void ComplexEigenvalues(PComplexMatrix M, PComplexMatrix& V, PComplexArray& Lambda, int n, std::string& Msg) {
  Msg.clear();
  try {
    EigenWork w(M, n);
    w.Run();
    w.CopyEigenvectors(V);
    if (w.info < 0) {
      Msg = "argument " + std::to_string(w.info) + " has an illegal value in the eigenvalue calculation";
    } else if (w.info == 0) {
      for (int j = 0; j < n; ++j)
        Lambda[j] = w.Eigenvalue(j);
    } else {
      Msg = "failure in the eigenvalue calculation";
    }
    if (!Msg.empty()) return;

    // Final test: (M - lambda_l I) v_l = 0 for every eigenpair, row by row.
    for (int l = 0; l < n; ++l)
      for (int j = 0; j < n; ++j) {
        Complesso r = ComplexZero;
        for (int k = 0; k < n; ++k) {
          Complesso m = M[j][k];
          if (k == j) CSUB(m, Lambda[l], m);
          Complesso t;
          CMULT(m, V[k][l], t);
          CSUM(r, t, r);
        }
        if (!ResidualIsZero(r)) Msg = "Failed final test in eigenvalue calculation";
      }
  } catch (const std::exception& e) {
    Msg = e.what();
  }
}

void ComplexMatrixSqrt(PComplexMatrix M, PComplexMatrix& R, int n, std::string& Msg) {
  Msg.clear();
  try {
    EigenWork w(M, n);
    w.Run();
    OwnedComplexMatrix V(n, n), W(n, n);
    w.CopyEigenvectors(V.Get());
    std::uint8_t e = 0;
    ComplexMatrixInverse(n, V.Get(), W.Get(), e);
    if (e != 0) {
      Msg = "Error while inverting eigenvector matrix for matrix square root: " + MatrixErrorTexts.at(e);
      return;
    }

    std::vector<Complesso> d(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (w.info < 0) {
      Msg = "argument " + std::to_string(w.info) +
            " has an illegal value in the eigenvalue calculation for Matrix Square Root";
    } else if (w.info == 0) {
      for (int i = 0; i < n; ++i)
        CSQRT(w.Eigenvalue(i), d[i]);
    } else {
      Msg = "failure in the eigenvalue calculation for Matrix Square Root";
    }
    if (!Msg.empty()) return;

    // R = V D^(1/2) V^-1: scale the rows of V^-1, then multiply by V from the left.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        CMULT(W.Get()[i][j], d[i], R[i][j]);
    ComplexMatrixProduct(V.Get(), R, R, n, n, n, n, e);
    ComplexMatrixProduct(R, R, V.Get(), n, n, n, n, e); // the square, for the check

    // Compare the dominant part of each element of M with the square; the last failing element
    // is named.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const Complesso& m = M[i][j];
        const Complesso& s = V.Get()[i][j];
        const bool ok = std::fabs(m.Re) > std::fabs(m.Im) ? IsEqualRel(m.Re, s.Re) : IsEqualRel(m.Im, s.Im);
        if (!ok) Msg = "Calculation failed: element " + std::to_string(i) + "," + std::to_string(j);
      }
  } catch (const std::exception& e) {
    Msg = e.what();
  }
}

} // namespace quelmar
