#include "netdata/line_characteristics.h"

#include <cmath>
#include <complex>
#include <exception>
#include <numbers>
#include <utility>
#include <vector>

// LAPACK's complex type is laid out as two doubles; use the C++ type for it.
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "netdata/net_reports.h"
#include "numerics/complex_matrix.h"
#include "numerics/geometry.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

constexpr double Pi = std::numbers::pi;

std::string HalfWavelengthWarning(double f) {
  return "Warning: de-embedding plane larger than half wavelength; check de-embedding line parameters @" +
         FloatToStr(f) + " GHz";
}

// Generalised eigenvalues alpha/beta of (A, I) by ZGGEV: a workspace query, then the call.
// Returns ZGGEV's INFO.
lapack_int GeneralisedEigenvalues(const OwnedComplexMatrix& A, int m,
                                  std::vector<std::complex<double>>& alpha,
                                  std::vector<std::complex<double>>& beta) {
  const std::size_t mm = static_cast<std::size_t>(m);
  std::vector<std::complex<double>> a(mm * mm), b(mm * mm), vl(mm * mm), vr(mm * mm);
  for (std::size_t col = 0; col < mm; ++col) {
    for (std::size_t row = 0; row < mm; ++row)
      a[col * mm + row] = {A[static_cast<int>(row)][col].Re, A[static_cast<int>(row)][col].Im};
    b[col * mm + col] = 1.0;
  }
  alpha.assign(mm, {});
  beta.assign(mm, {});
  std::vector<double> rwork(8 * mm);
  std::vector<std::complex<double>> work(2 * mm);
  const char jobvl = 'N', jobvr = 'V';
  const lapack_int n = m;
  lapack_int lwork = -1, info = 0;
  LAPACK_zggev(&jobvl, &jobvr, &n, a.data(), &n, b.data(), &n, alpha.data(), beta.data(), vl.data(), &n,
               vr.data(), &n, work.data(), &lwork, rwork.data(), &info);
  if (info != 0) return info;
  lwork = std::max<lapack_int>(1, static_cast<lapack_int>(work[0].real()));
  work.assign(static_cast<std::size_t>(lwork), {});
  LAPACK_zggev(&jobvl, &jobvr, &n, a.data(), &n, b.data(), &n, alpha.data(), beta.data(), vl.data(), &n,
               vr.data(), &n, work.data(), &lwork, rwork.data(), &info);
  return info;
}

std::string EigenFailureText(lapack_int info) {
  if (info < 0)
    return "argument " + IntToStr(info) +
           " has an illegal value in the eigenvalue calculation of the line chracteristic";
  return "failure in the eigenvalue calculation for the characteristic impedance";
}

// Repeated passes of adjacent swaps while an entry's real part exceeds the next one's:
// entries with equal real parts keep their order.
void SortByRealPart(PComplexArray v, int m) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < m; ++i)
      if (v[i].Re > v[i + 1].Re) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
  }
}

Complesso Ratio(std::complex<double> a, std::complex<double> b) {
  Complesso q;
  CDIV({a.real(), a.imag()}, {b.real(), b.imag()}, q);
  return q;
}

} // namespace

void DeembedLineParameters(PComplexMatrix Y, double length, double k0, double f, Complesso& Zo,
                           Complesso& gamma, std::string& warning) {
  // Y of a line of electrical length t: Y11 = Y22 = -j cot(t)/Zo, Y12 = j/(Zo sin t) (up to
  // the solver's sign of the transfer term), so cos t = Y22/Y12 and the arccosine gives t up
  // to whole half turns, which the length in wavelengths restores.
  int nHalf = 0;
  if (k0 * length > Pi) {
    warning = HalfWavelengthWarning(f);
    nHalf = static_cast<int>(k0 * length / Pi);
  }
  Complesso ratio, t;
  CDIV(Y[1][1], Y[0][1], ratio);
  CACOS(ratio, t);
  if (t.Re < 0) t = {-t.Re, -t.Im};
  t.Re += nHalf * Pi;
  CRDIV(t, length, gamma);

  Complesso s;
  CSIN(t, s);
  Complesso z1 = ComplexZero;
  if (s.Re == 0 && s.Im == 0) {
    warning = "Unable to compute Zo @ " + FloatToStr(f) + " GHz: line is multiple of half wavelength";
    Zo = ComplexOne;
  } else {
    // z1 = 1 / (-j sin(t) Y12): the line impedance from the transfer term alone.
    Complesso d;
    CMULT({0, -1}, s, d);
    CMULT(d, Y[0][1], d);
    CDIV(ComplexOne, d, z1);
    // Made symmetric about its far end, the inverse is the line's Z matrix:
    // Zo^2 = Z11^2 - Z12^2.
    OwnedComplexMatrix W(2, 2);
    W[0][0] = Y[1][1];
    W[0][1] = Y[0][1];
    W[1][0] = Y[1][0];
    W[1][1] = Y[1][1];
    std::uint8_t err = 0;
    PComplexMatrix w = W.Get();
    ComplexMatrixInverse(2, w, w, err);
    Complesso a, b, diff;
    CMULT(W[0][0], W[0][0], a);
    CMULT(W[0][1], W[0][1], b);
    CSUB(a, b, diff);
    CSQRT(diff, Zo);
  }
  if (Zo.Re < 0 || IsEqualAbs(Zo.Re, 0) || z1.Re < 0) warning = HalfWavelengthWarning(f);
}

void LineCharacteristic(PComplexMatrix Y, int size, double length, double /*k0*/, double /*f*/,
                        PComplexArray Zo, PComplexArray gamma, std::string& error) {
  error.clear();
  const int m = size / 2;
  if (m < 1) return;
  // Far-end rows of the standard: P = -Y[far][far], Q = -Y[far][wall].
  OwnedComplexMatrix P(m, m), Q(m, m), D(m, m), C(m, m), Qinv(m, m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      const Complesso p = Y[2 * i + 1][2 * j + 1], q = Y[2 * i + 1][2 * j];
      P[i][j] = {-p.Re, -p.Im};
      Q[i][j] = {-q.Re, -q.Im};
    }
  std::uint8_t err = 0;
  {
    OwnedComplexMatrix PP(m, m), QQ(m, m);
    ComplexMatrixProduct(P.Get(), P.Get(), PP.Get(), m, m, m, m, err);
    ComplexMatrixProduct(Q.Get(), Q.Get(), QQ.Get(), m, m, m, m, err);
    ComplexMatrixDifference(PP.Get(), QQ.Get(), D.Get(), m, m);
  }
  std::vector<std::complex<double>> alpha, beta;
  // The modes' impedances: eigenvalues of P^2 - Q^2 are 1/Zo^2.
  try {
    const lapack_int info = GeneralisedEigenvalues(D, m, alpha, beta);
    if (info == 0) {
      for (int i = 0; i < m; ++i) {
        Complesso z = Ratio(beta[static_cast<std::size_t>(i)], alpha[static_cast<std::size_t>(i)]);
        if (z.Re < 0) z = {-z.Re, -z.Im};
        CSQRT(z, Zo[i]);
      }
      SortByRealPart(Zo, m);
    } else {
      error = EigenFailureText(info);
    }
  } catch (const std::exception& e) {
    error = e.what();
    ShowNetWarningBox(std::string("Calculation Error in the Line Characteristic: ") + e.what());
  }
  // The modes' electrical lengths: eigenvalues of Q^-1 P are cos(gamma length).
  ComplexMatrixInverse(m, Q.Get(), Qinv.Get(), err);
  ComplexMatrixProduct(Qinv.Get(), P.Get(), C.Get(), m, m, m, m, err);
  try {
    const lapack_int info = GeneralisedEigenvalues(C, m, alpha, beta);
    if (info == 0) {
      for (int i = 0; i < m; ++i) {
        Complesso t;
        CACOS(Ratio(alpha[static_cast<std::size_t>(i)], beta[static_cast<std::size_t>(i)]), t);
        CRDIV(t, length, gamma[i]);
      }
      SortByRealPart(gamma, m);
    } else {
      error = EigenFailureText(info);
    }
  } catch (const std::exception& e) {
    error = e.what();
    ShowNetWarningBox(std::string("Calculation Error Line Characteristic (beta): ") + e.what());
  }
}

} // namespace quelmar
