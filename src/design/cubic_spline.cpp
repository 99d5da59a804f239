/*
 * Solves for the c coefficients first, derives b and d from them, then evaluates each target; the
 * straight-line case leaves c at zero, so b becomes the plain slope and d vanishes.
 */
#include "design/cubic_spline.h"

#include <cmath>

namespace quelmar {

void CubicSplineInterpolate(int n, const TVector& x, const TVector& y, int m, bool linear, const TVector& xt,
                            TVector& a, TVector& b, TVector& c, TVector& d, TVector& yt,
                            std::uint8_t& error) {
  a.clear();
  b.clear();
  c.clear();
  d.clear();
  error = SplineOk;
  if (n < 2) {
    error = SplineTooFewPoints;
    return;
  }
  TVector h(n, 0.0);
  for (int i = 0; i + 1 < n; ++i) {
    h[i] = x[i + 1] - x[i];
    if (std::fabs(h[i]) < 1e-15) error = SplineCloseAbscissae;
    // Tested after closeness, so a tiny negative step counts as decreasing.
    if (h[i] < 0) error = SplineDecreasing;
  }
  if (error != SplineOk) return;

  a = y;
  a.resize(n);
  c.assign(n, 0.0);
  if (!linear) {
    // Natural spline: tridiagonal system for c, forward elimination then back substitution.
    TVector l(n, 0.0), mu(n, 0.0), z(n, 0.0);
    for (int i = 1; i + 1 < n; ++i) {
      // Three times the change of slope at point i: x = 0, 1, 2 with y = 0, 1, 0 gives -6, hence
      // c[1] = -6 / 4 = -1.5.
      const double alpha =
          3 * (a[i + 1] * h[i - 1] - a[i] * (x[i + 1] - x[i - 1]) + a[i - 1] * h[i]) / (h[i - 1] * h[i]);
      l[i] = 2 * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
      mu[i] = h[i] / l[i];
      z[i] = (alpha - h[i - 1] * z[i - 1]) / l[i];
    }
    // Since mu[0] and z[0] stay 0, c[0] ends at 0 like c[n - 1].
    for (int j = n - 2; j >= 0; --j)
      c[j] = z[j] - mu[j] * c[j + 1];
  }
  b.assign(n, 0.0);
  d.assign(n, 0.0);
  for (int i = n - 2; i >= 0; --i) {
    b[i] = (a[i + 1] - a[i]) / h[i] - h[i] * (c[i + 1] + 2 * c[i]) / 3;
    d[i] = (c[i + 1] - c[i]) / (3 * h[i]);
  }

  for (int k = 0; k < m; ++k) {
    const double t = xt[k];
    int j = 0;
    // A target equal to an inner point takes the segment on its left.
    for (int s = 0; s + 1 < n; ++s)
      if (t > x[s]) j = s;
    const double u = t - x[j];
    yt[k] = ((d[j] * u + c[j]) * u + b[j]) * u + a[j];
  }
}

} // namespace quelmar
