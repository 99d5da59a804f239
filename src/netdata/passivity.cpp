#include "netdata/passivity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quelmar {

namespace {
constexpr double Unbounded = std::numeric_limits<double>::infinity();
} // namespace

double LargestSingularValue(PComplexMatrix S, int n) {
  if (n < 1) return 0.0;
  // The real form [Re S, -Im S; Im S, Re S] has each singular value of S twice. Its values come
  // from one-sided Jacobi: plane rotations of column pairs until every pair is orthogonal to the
  // last digits, the column norms then being the singular values. Jacobi converges on repeated
  // values, which the real form always has; the QR iteration of SingularValueDecompose can spend
  // its steps on them without converging, and a de-embedded S of norm 0.65 was read as unbounded
  // and withheld as not passive.
  const int m = 2 * n;
  const auto M = static_cast<std::size_t>(m), N = static_cast<std::size_t>(n);
  std::vector<double> a(M * M); // column-major: column c at a[c * M]
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double re = S[r][c].Re, im = S[r][c].Im;
      if (!std::isfinite(re) || !std::isfinite(im)) return Unbounded;
      const auto R = static_cast<std::size_t>(r), C = static_cast<std::size_t>(c);
      a[C * M + R] = a[(C + N) * M + R + N] = re;
      a[(C + N) * M + R] = -im;
      a[C * M + R + N] = im;
    }
  constexpr int MaxSweeps = 60; // quadratic convergence needs a handful
  // |cos| between two columns taken for 0: the round-off of their dot product grows with its
  // length, so a fixed bound near the last digit could leave a large S never done.
  const double Orthogonal = std::max(1e-15, static_cast<double>(M) * std::numeric_limits<double>::epsilon());
  for (int sweep = 0; sweep < MaxSweeps; ++sweep) {
    bool rotated = false;
    for (std::size_t p = 0; p + 1 < M; ++p)
      for (std::size_t q = p + 1; q < M; ++q) {
        double* x = &a[p * M];
        double* y = &a[q * M];
        double alpha = 0, beta = 0, gamma = 0;
        for (std::size_t r = 0; r < M; ++r) {
          alpha += x[r] * x[r];
          beta += y[r] * y[r];
          gamma += x[r] * y[r];
        }
        if (!std::isfinite(alpha) || !std::isfinite(beta)) return Unbounded;
        if (std::fabs(gamma) <= Orthogonal * std::sqrt(alpha) * std::sqrt(beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2 * gamma);
        const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::hypot(1.0, zeta));
        const double c = 1 / std::sqrt(1 + t * t), s = c * t;
        for (std::size_t r = 0; r < M; ++r) {
          const double u = x[r], v = y[r];
          x[r] = c * u - s * v;
          y[r] = s * u + c * v;
        }
      }
    if (rotated) continue;
    double largest = 0;
    for (std::size_t c = 0; c < M; ++c) {
      double sum = 0;
      for (std::size_t r = 0; r < M; ++r)
        sum += a[c * M + r] * a[c * M + r];
      largest = std::max(largest, std::sqrt(sum));
    }
    return largest;
  }
  return Unbounded;
}

double LargestScatteringSingularValue(PComplexMatrix Y, int n) {
  constexpr double z0 = 50.0;
  if (n < 1) return 0.0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (!std::isfinite(Y[r][c].Re) || !std::isfinite(Y[r][c].Im)) return Unbounded;
  // S = (I + z0 Y)^-1 (I - z0 Y)
  OwnedComplexMatrix plus(n, n), minus(n, n), inverse(n, n), s(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double one = r == c ? 1.0 : 0.0;
      plus[r][c] = {one + z0 * Y[r][c].Re, z0 * Y[r][c].Im};
      minus[r][c] = {one - z0 * Y[r][c].Re, -z0 * Y[r][c].Im};
    }
  std::uint8_t err = 0;
  ComplexMatrixInverse(n, plus.Get(), inverse.Get(), err);
  if (err != 0) return Unbounded;
  ComplexMatrixProduct(inverse.Get(), minus.Get(), s.Get(), n, n, n, n, err);
  if (err != 0) return Unbounded;
  return LargestSingularValue(s.Get(), n);
}

bool IsPassive(PComplexMatrix Y, int n) {
  return LargestScatteringSingularValue(Y, n) <= 1 + PassivityTolerance;
}

TNegativeConductance NegativeConductance(PComplexMatrix Y, int n) {
  constexpr double z0 = 50.0;
  TNegativeConductance worst;
  double worstRatio = -1;
  for (int i = 0; i < n; ++i) {
    const Complesso y = Y[i][i];
    if (!std::isfinite(y.Re) || !std::isfinite(y.Im)) return {};
    const double margin = std::max(PassivityTolerance / z0, AdmittancePrecision * std::hypot(y.Re, y.Im));
    const double ratio = y.Re / margin;
    if (ratio < worstRatio) {
      worstRatio = ratio;
      worst = {i, y.Re};
    }
  }
  return worst;
}

} // namespace quelmar
