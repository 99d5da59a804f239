/*
 * Converts port matrices between admittance and scattering form by building a sum and a difference
 * matrix, inverting the first and multiplying it by the second. Local work matrices hold the
 * operands, which lets an output share storage with the input. A failed inversion is reported and
 * the product is still formed, so a caller that needs to know uses an overload with the error
 * byte. The per-port version first inverts Y and then scales by the roots of the port references.
 */
#include "netdata/net_conversions.h"

#include <algorithm>
#include <cmath>

#include "layout/layout_services.h"
#include "netdata/net_reports.h"
#include "numerics/complex_matrix.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {

// Limits one part and keeps its sign: -3e12 becomes -1e9. NaN fails both comparisons and passes
// through unchanged.
double Clip(double part) {
  if (part > AdmittanceClipLimit || part < -AdmittanceClipLimit)
    return part >= 0 ? AdmittanceClipLimit : -AdmittanceClipLimit;
  return part;
}

} // namespace

// Uses the same limit as Clip, so a result of 0 means no part would be changed. For parts 2e9 and
// -5e9 it returns 5e9.
double ClippedAdmittance(PComplexMatrix Y, int n) {
  double largest = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (const double part : {Y[i][j].Re, Y[i][j].Im})
        if (std::fabs(part) > AdmittanceClipLimit) largest = std::max(largest, std::fabs(part));
  return largest;
}

// Codes past the end of the table give an empty text instead of an access outside it.
std::string MatrixErrorText(std::uint8_t code) {
  return code < MatrixErrorTexts.size() ? MatrixErrorTexts[code] : std::string();
}

void ConvertYToS(PComplexMatrix& S, PComplexMatrix Y, int n, Complesso Zref) {
  std::uint8_t err = 0;
  ConvertYToS(S, Y, n, Zref, err);
}

void ConvertYToS(PComplexMatrix& S, PComplexMatrix Y, int n, Complesso Zref, std::uint8_t& err) {
  Complesso y0;
  CDIV(ComplexOne, Zref, y0);
  // The clipped values go into S first and everything after reads S, so Y may be the same matrix
  // and is otherwise left alone.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      S[i][j] = {Clip(Y[i][j].Re), Clip(Y[i][j].Im)};
  OwnedComplexMatrix A(n, n), T(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Complesso s = S[i][j];
      // With Zref = 50 and one port of Y = 0.06, A is 0.08 and T is -0.04, so S becomes -0.5.
      if (i == j) {
        CSUM(y0, s, A[i][j]);
        CSUB(y0, s, T[i][j]);
      } else {
        A[i][j] = s;
        T[i][j] = {-s.Re, -s.Im};
      }
    }
  err = 0;
  PComplexMatrix a = A.Get();
  ComplexMatrixInverse(n, a, a, err);
  if (err != 0) ShowNetErrorBox("Error while converting Y matrix to S matrix: " + MatrixErrorText(err));
  // The product has its own error byte so that it cannot overwrite the inversion's code in err.
  std::uint8_t productErr = 0;
  ComplexMatrixProduct(a, T.Get(), S, n, n, n, n, productErr);
}

void ConvertSToY(PComplexMatrix& Y, PComplexMatrix S, int n, Complesso Zref) {
  std::uint8_t err = 0;
  ConvertSToY(Y, S, n, Zref, err);
}

void ConvertSToY(PComplexMatrix& Y, PComplexMatrix S, int n, Complesso Zref, std::uint8_t& err) {
  Complesso y0;
  CDIV(ComplexOne, Zref, y0);
  OwnedComplexMatrix T(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Copied before the diagonal of S is overwritten below; T and the sum both need the old
      // value.
      const Complesso s = S[i][j];
      if (i == j) {
        CSUB(ComplexOne, s, T[i][j]);
        CSUM(s, ComplexOne, S[i][j]);
      } else {
        T[i][j] = {-s.Re, -s.Im};
      }
    }
  err = 0;
  ComplexMatrixInverse(n, S, S, err);
  if (err != 0) LogAdd("Error while converting S matrix to Y matrix: " + MatrixErrorText(err));
  std::uint8_t productErr = 0;
  // S is both left factor and result here, so ComplexMatrixProduct has to allow that.
  ComplexMatrixProduct(S, T.Get(), S, n, n, n, n, productErr);
  // Y is written only at this point, so it may be S itself. One port with S = -0.5 and Zref = 50
  // gives 1.5 / 0.5 = 3, then 3 * 0.02 = 0.06.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      CMULT(S[i][j], y0, Y[i][j]);
}

void ConvertYToSPerPort(PComplexMatrix& S, PComplexMatrix Y, int n, const std::vector<PortReference>& ports,
                        double f) {
  // On a mismatch S keeps its old contents, and no port reference is updated.
  if (n != static_cast<int>(ports.size())) {
    ShowNetErrorBox("Error: The size of the S matrix does not match the number of ports");
    return;
  }
  std::uint8_t err = 0;
  OwnedComplexMatrix Z(n, n);
  ComplexMatrixInverse(n, Y, Z.Get(), err);
  if (err != 0) ShowNetErrorBox("Error while converting Y matrix to S matrix: " + MatrixErrorText(err));

  OwnedComplexVector r(n);
  const double fHz = f * 1e9;
  for (int k = 0; k < n; ++k) {
    const PortReference& p = ports[static_cast<std::size_t>(k)];
    // Writes through the pointer, so the caller's port keeps the impedance evaluated at this
    // frequency.
    if (!p.ZoExpRe->empty()) p.Zo->Re = EvaluateExpressionAt(*p.ZoExpRe, fHz);
    if (!p.ZoExpIm->empty()) p.Zo->Im = EvaluateExpressionAt(*p.ZoExpIm, fHz);
    CSQRT(*p.Zo, r[k]);
  }
  // z = R^-1 Z R^-1 with R = diag(sqrt(Zo)); A = z + I, B = z - I.
  OwnedComplexMatrix A(n, n), B(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Complesso z;
      // Dividing by both roots scales by sqrt(Zo_i * Zo_j): an entry of 50 between ports of 50 and
      // 200 ohms becomes 0.5.
      CDIV(Z[i][j], r[i], z);
      CDIV(z, r[j], z);
      if (i == j) {
        CSUM(z, ComplexOne, A[i][j]);
        CSUB(z, ComplexOne, B[i][j]);
      } else {
        A[i][j] = z;
        B[i][j] = z;
      }
    }
  PComplexMatrix a = A.Get();
  ComplexMatrixInverse(n, a, a, err); // a failure here is not reported
  ComplexMatrixProduct(a, B.Get(), S, n, n, n, n, err);
}

} // namespace quelmar
