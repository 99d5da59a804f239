// Interpolation of a real function given at increasing abscissae, by a natural cubic spline
// (second derivative 0 at both ends) or by straight lines between the points, and its
// evaluation at other abscissae. Segment j (between x_j and x_(j+1)) is
// a_j + b_j u + c_j u^2 + d_j u^3 with u = t - x_j; targets outside the points extrapolate with
// the first or the last segment.
#pragma once

#include <cstdint>

#include "numerics/real_matrix.h"

namespace quelmar {

struct TNcoefficients {
  TVector a, b, c, d; // n entries each; index n - 1 carries no segment
};

// Error byte of the spline.
inline constexpr std::uint8_t SplineOk = 0;
inline constexpr std::uint8_t SplineCloseAbscissae = 1; // neighbours closer than 1e-15
inline constexpr std::uint8_t SplineDecreasing = 2;
inline constexpr std::uint8_t SplineTooFewPoints = 3; // fewer than 2

// Fits the n points (x_i, y_i) and writes the values at xt_0..xt_(m-1) into yt (sized by the
// caller). With several offending intervals the last one decides the error; on any error
// a..d come back empty and yt is left as it was. x, y must hold n entries, xt and yt m.
void CubicSplineInterpolate(int n, const TVector& x, const TVector& y, int m, bool linear, const TVector& xt,
                            TVector& a, TVector& b, TVector& c, TVector& d, TVector& yt, std::uint8_t& error);

} // namespace quelmar
