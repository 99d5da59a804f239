/*
 * Solves small complex linear systems with real and imaginary parts held in separate flat arrays.
 * YToS and Inverse each load a left side into the a arrays and a right side into the b arrays, let
 * Solve reduce them in place, and read the answer out of b. When Solve refuses, the arrays may be
 * half reduced, so both callers go back to their own matrix argument and hand that to the general
 * routine.
 */
#include "charts/small_matrix_kernels.h"

#include <algorithm>
#include <cmath>

#include "netdata/net_conversions.h"

namespace quelmar {

namespace {
double Clip(double v) {
  return std::clamp(v, -1e9, 1e9);
}
} // namespace

// Clearing column i above and below the pivot turns A into the identity, so no back substitution
// follows and b holds X at the end.
bool SmallMatrixWork::Solve(int n) {
  auto at = [n](int r, int c) { return static_cast<std::size_t>(r * n + c); };
  for (int i = 0; i < n; ++i) {
    int p = i;
    // Pivot by squared modulus; a pivot whose square overflows is left to the general road.
    auto norm2 = [&](int r) { return aRe_[at(r, i)] * aRe_[at(r, i)] + aIm_[at(r, i)] * aIm_[at(r, i)]; };
    double best = norm2(i);
    for (int r = i + 1; r < n; ++r) {
      const double m = norm2(r);
      if (m > best) best = m, p = r;
    }
    // The negated test also catches NaN, for which best > 0 is false.
    if (!(best > 0) || !std::isfinite(best)) return false;
    if (p != i)
      for (int c = 0; c < n; ++c) {
        std::swap(aRe_[at(i, c)], aRe_[at(p, c)]);
        std::swap(aIm_[at(i, c)], aIm_[at(p, c)]);
        std::swap(bRe_[at(i, c)], bRe_[at(p, c)]);
        std::swap(bIm_[at(i, c)], bIm_[at(p, c)]);
      }
    // 1 / pivot, then scale the pivot row.
    const double pr = aRe_[at(i, i)], pi = aIm_[at(i, i)], d = pr * pr + pi * pi;
    // The reciprocal is the conjugate over d: a pivot of 3 + 4j has d = 25 and gives 0.12 - 0.16j.
    const double ir = pr / d, ii = -pi / d;
    for (int c = 0; c < n; ++c) {
      double re = aRe_[at(i, c)], im = aIm_[at(i, c)];
      aRe_[at(i, c)] = re * ir - im * ii, aIm_[at(i, c)] = re * ii + im * ir;
      re = bRe_[at(i, c)], im = bIm_[at(i, c)];
      bRe_[at(i, c)] = re * ir - im * ii, bIm_[at(i, c)] = re * ii + im * ir;
    }
    for (int r = 0; r < n; ++r) {
      if (r == i) continue;
      // Copied first, because the loop below overwrites this very element when c reaches i.
      const double mr = aRe_[at(r, i)], mi = aIm_[at(r, i)];
      if (mr == 0 && mi == 0) continue;
      for (int c = 0; c < n; ++c) {
        aRe_[at(r, c)] -= mr * aRe_[at(i, c)] - mi * aIm_[at(i, c)];
        aIm_[at(r, c)] -= mr * aIm_[at(i, c)] + mi * aRe_[at(i, c)];
        bRe_[at(r, c)] -= mr * bRe_[at(i, c)] - mi * bIm_[at(i, c)];
        bIm_[at(r, c)] -= mr * bIm_[at(i, c)] + mi * bRe_[at(i, c)];
      }
    }
  }
  return true;
}

void SmallMatrixWork::YToS(PComplexMatrix S, PComplexMatrix Y, int n, Complesso Zref) {
  const auto size = static_cast<std::size_t>(n * n);
  aRe_.resize(size), aIm_.resize(size), bRe_.resize(size), bIm_.resize(size);
  Complesso y0;
  CDIV(ComplexOne, Zref, y0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto k = static_cast<std::size_t>(r * n + c);
      const double re = Clip(Y[r][c].Re), im = Clip(Y[r][c].Im);
      const bool diag = r == c;
      // With Zref = 50 and one port of Y = 0.02, y0 is 0.02, so A = 0.04, B = 0 and S = 0, the
      // matched case.
      aRe_[k] = (diag ? y0.Re : 0) + re, aIm_[k] = (diag ? y0.Im : 0) + im;
      bRe_[k] = (diag ? y0.Re : 0) - re, bIm_[k] = (diag ? y0.Im : 0) - im;
    }
  if (!Solve(n)) {
    ConvertYToS(S, Y, n, Zref);
    return;
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto k = static_cast<std::size_t>(r * n + c);
      S[r][c] = {bRe_[k], bIm_[k]};
    }
}

void SmallMatrixWork::Inverse(PComplexMatrix Inv, PComplexMatrix M, int n, std::uint8_t& err) {
  err = 0;
  const auto size = static_cast<std::size_t>(n * n);
  aRe_.resize(size), aIm_.resize(size), bRe_.resize(size), bIm_.resize(size);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto k = static_cast<std::size_t>(r * n + c);
      aRe_[k] = M[r][c].Re, aIm_[k] = M[r][c].Im;
      bRe_[k] = r == c ? 1 : 0, bIm_[k] = 0;
    }
  // A size below 1 goes to the general routine too, which then sets err.
  if (n < 1 || !Solve(n)) {
    ComplexMatrixInverse(n, M, Inv, err);
    return;
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto k = static_cast<std::size_t>(r * n + c);
      Inv[r][c] = {bRe_[k], bIm_[k]};
    }
}

} // namespace quelmar
