// A known multimode transition box [[A, B], [B^T, C]] (n = 2 planar ports, 2 modes) and the Thru
// and terminated standards it gives: synthetic data for the multimode calibration tests.
#pragma once

#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

inline Complesso operator+(Complesso a, Complesso b) {
  return {a.Re + b.Re, a.Im + b.Im};
}
inline Complesso operator-(Complesso a, Complesso b) {
  return {a.Re - b.Re, a.Im - b.Im};
}
inline Complesso operator*(Complesso a, Complesso b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
inline Complesso operator/(Complesso a, Complesso b) {
  const double d = b.Re * b.Re + b.Im * b.Im;
  return {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

// A known 2n-port box [[A, B], [B^T, C]] and the standards it gives.
struct MultimodeFixture {
  int n = 2;
  OwnedComplexMatrix A, B, C;
  MultimodeFixture() : A(2, 2), B(2, 2), C(2, 2) {
    A[0][0] = {0.02, 0.003};
    A[0][1] = {0.002, -0.001};
    A[1][0] = {0.002, -0.001};
    A[1][1] = {0.017, 0.002};
    // Symmetric, eigenvalues with negative imaginary parts (the square root's branch).
    B[0][0] = {0.01, -0.02};
    B[0][1] = {0.001, -0.002};
    B[1][0] = {0.001, -0.002};
    B[1][1] = {0.008, -0.015};
    C[0][0] = {0.003, 0.004};
    C[0][1] = {0.0005, 0.0002};
    C[1][0] = {0.0005, 0.0002};
    C[1][1] = {0.002, -0.003};
  }
  OwnedComplexMatrix Mul(const OwnedComplexMatrix& a, const OwnedComplexMatrix& b) const {
    OwnedComplexMatrix c(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
          c[i][j] = c[i][j] + a[i][k] * b[k][j];
    return c;
  }
  OwnedComplexMatrix Inv(const OwnedComplexMatrix& a) const {
    OwnedComplexMatrix r(2, 2);
    const Complesso det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    r[0][0] = a[1][1] / det;
    r[1][1] = a[0][0] / det;
    r[0][1] = Complesso{0, 0} - a[0][1] / det;
    r[1][0] = Complesso{0, 0} - a[1][0] / det;
    return r;
  }
  OwnedComplexMatrix Bt() const {
    OwnedComplexMatrix t(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        t[i][j] = B[j][i];
    return t;
  }
  // A - B (C + diag(y))^-1 B^T: the planar side with the guide terminated by y per mode.
  OwnedComplexMatrix Terminated(const std::vector<Complesso>& y, double scale = 1) const {
    OwnedComplexMatrix k(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        k[i][j] = Complesso{C[i][j].Re * scale, C[i][j].Im * scale} + (i == j ? y[i] : Complesso{0, 0});
    OwnedComplexMatrix r = Mul(Mul(B, Inv(k)), Bt());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        r[i][j] = A[i][j] - r[i][j];
    return r;
  }
  // Thru: two boxes joined mode to mode (the load of one is the other's C).
  OwnedComplexMatrix Thru() const {
    OwnedComplexMatrix half = Mul(Mul(B, Inv(Scaled(C, 2))), Bt());
    OwnedComplexMatrix t(2 * n, 2 * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        t[i][j] = t[n + i][n + j] = A[i][j] - half[i][j];
        t[i][n + j] = t[n + i][j] = Complesso{0, 0} - half[i][j];
      }
    return t;
  }
  static OwnedComplexMatrix Scaled(const OwnedComplexMatrix& a, double s) {
    OwnedComplexMatrix r(a.Rows(), a.Cols());
    for (int i = 0; i < a.Rows(); ++i)
      for (int j = 0; j < a.Cols(); ++j)
        r[i][j] = {a[i][j].Re * s, a[i][j].Im * s};
    return r;
  }
};

} // namespace quelmar
