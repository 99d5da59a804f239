#include "netdata/passivity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/real_matrix.h"
#include "numerics/svd.h"

namespace quelmar {

namespace {
constexpr double Unbounded = std::numeric_limits<double>::infinity();
} // namespace

double LargestSingularValue(PComplexMatrix S, int n) {
  if (n < 1) return 0.0;
  // The real form [Re S, -Im S; Im S, Re S] has each singular value of S twice.
  TMatrix a, v;
  TVector sigma;
  AllocMatrix(a, 2 * n - 1, 2 * n - 1);
  AllocMatrix(v, 2 * n - 1, 2 * n - 1);
  AllocVector(sigma, 2 * n - 1);
  const auto N = static_cast<std::size_t>(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double re = S[r][c].Re, im = S[r][c].Im;
      if (!std::isfinite(re) || !std::isfinite(im)) return Unbounded;
      const auto R = static_cast<std::size_t>(r), C = static_cast<std::size_t>(c);
      a[R][C] = a[R + N][C + N] = re;
      a[R][C + N] = -im;
      a[R + N][C] = im;
    }
  if (SingularValueDecompose(a, 0, 2 * n - 1, 2 * n - 1, sigma, v) != 0) return Unbounded;
  return *std::max_element(sigma.begin(), sigma.end());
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
