#include "solver/box_modes.h"

#include <algorithm>
#include <cmath>

#include "layout/state.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// --- cutoff list ---

int CompareCutoffs(double a, double b) {
  if (a > b) return 1;
  return IsEqualAbs(a, b) ? 0 : -1;
}

namespace {

// f = k_c / (2 pi sqrt(mu0 eps0)), scaled to GHz.
double CutoffGHz(int m, int n, double a, double b) {
  const double kx = m * BoxPi / a;
  const double kz = n * BoxPi / b;
  return std::sqrt(kx * kx + kz * kz) * 1e-9 / (std::sqrt(Mu0Eps0) * 2.0 * BoxPi);
}

} // namespace

void BuildCutoffList(double a, double b, std::vector<double>& list) {
  list.clear();
  // An infinite upper limit would never end the loops below.
  if (!std::isfinite(FMaxGHz)) return;
  int m = 0;
  int n = 1;
  double outer = 0.0; // cutoff of (m, 0); taken as 0 for m = 0
  while (outer <= FMaxGHz) {
    double last = 0.0;
    while (last <= FMaxGHz) {
      const double f = CutoffGHz(m, n, a, b);
      if (f <= FMaxGHz) list.push_back(f);
      last = f;
      ++n;
    }
    n = 0;
    ++m;
    outer = CutoffGHz(m, 0, a, b);
  }
  // Ascending by value: an order CompareCutoffs agrees with (frequencies it calls equal may
  // come in either order, as with any unstable sort). A plain comparison keeps the sort well
  // defined and O(n log n) for large boxes and high frequency limits.
  std::sort(list.begin(), list.end());
}

bool CompareCutoffLists(double StdLength, double& Cutoff, bool SideIsLeftRight) {
  // Between conductor or magnetic stack ends the box is a closed cavity: no waveguide modes.
  if ((TopWallClosed || TopWallPMC) && (BottomWallClosed || BottomWallPMC)) return true;
  std::vector<double> A;
  std::vector<double> B;
  BuildCutoffList(BoxDimX, BoxDimZ, A);
  BuildCutoffList(2.0 * StdLength, SideIsLeftRight ? BoxDimZ : BoxDimX, B);
  if (A.empty() && B.empty()) return true;
  if (B.empty()) {
    Cutoff = A[0];
    return false;
  }
  if (A.empty()) {
    Cutoff = B[0];
    return false;
  }
  std::size_t i = 0;
  bool agree = true;
  do {
    agree = IsEqualRel(A[i], B[i]);
    Cutoff = std::min(A[i], B[i]);
    ++i;
  } while (agree && i < A.size() && i < B.size());
  if (agree && A.size() != B.size()) {
    Cutoff = A.size() > B.size() ? A[B.size()] : B[A.size()];
    return false;
  }
  return agree;
}

// --- projections ---

double PulseProjection(double x2, double x1, bool Family, double k, double L) {
  const double norm = std::sqrt(2.0 / L);
  if (Family) return norm / k * (std::sin(k * x2) - std::sin(k * x1));
  return norm / k * (std::cos(k * x1) - std::cos(k * x2));
}

// Product-to-sum closed forms of the integral of sin(q (x - x0)) / sin(q l1) times
// sqrt(2/L) cos(kx) or sin(kx); with D = k^2 - q^2, c- = k - q, c+ = k + q, N = sqrt(2 L).
double RisingHalfProjection(double /*x2*/, double x1, double x0, double l1, double /*l2*/, bool Family,
                            double k, double k2, double q, double q2, double L) {
  const double D = k2 - q2;
  const double cm = k - q;
  const double cp = k + q;
  const double s1 = std::sin(q * l1);
  const double N = std::sqrt(2.0 * L);
  if (Family)
    return (1.0 / (N * D)) * (1.0 / s1) *
           (cp * std::cos(k * x1 - q * l1) - cm * std::cos(k * x1 + q * l1) - 2.0 * q * std::cos(k * x0));
  return (-1.0 / (N * D)) * (1.0 / s1) *
         (cm * std::sin(q * l1 + k * x1) + cp * std::sin(q * l1 - k * x1) + 2.0 * q * std::sin(k * x0));
}

double FallingHalfProjection(double x2, double x1, double /*x0*/, double /*l1*/, double l2, bool Family,
                             double k, double k2, double q, double q2, double L) {
  const double D = k2 - q2;
  const double cm = k - q;
  const double cp = k + q;
  const double s2 = std::sin(q * l2);
  const double N = std::sqrt(2.0 * L);
  if (Family)
    return (-1.0 / (N * D)) * (1.0 / s2) *
           (cm * std::cos(k * x1 - q * l2) - cp * std::cos(k * x1 + q * l2) + 2.0 * q * std::cos(k * x2));
  return (-1.0 / (N * D)) * (1.0 / s2) *
         (cm * std::sin(k * x1 - q * l2) - cp * std::sin(k * x1 + q * l2) + 2.0 * q * std::sin(k * x2));
}

double RooftopProjection(double x2, double x1, double x0, double l1, double l2, bool Family, double k,
                         double k2, double q, double q2, double L) {
  return RisingHalfProjection(x2, x1, x0, l1, l2, Family, k, k2, q, q2, L) +
         FallingHalfProjection(x2, x1, x0, l1, l2, Family, k, k2, q, q2, L);
}

namespace {
// Integral of a half profile of length l times 1/sqrt(L): (1 - cos(q l)) / (q sin(q l) sqrt(L)).
double HalfMean(double l, double q, double L) {
  return -1.0 / (q * std::sqrt(L)) * (std::cos(q * l) - 1.0) / std::sin(q * l);
}
} // namespace

double RisingHalfMeanProjection(double, double, double, double l1, double, double q, double, double L) {
  return HalfMean(l1, q, L);
}

double FallingHalfMeanProjection(double, double, double, double, double l2, double q, double, double L) {
  return HalfMean(l2, q, L);
}

double RooftopMeanProjection(double, double, double, double l1, double l2, double q, double, double L) {
  return HalfMean(l1, q, L) + HalfMean(l2, q, L);
}

namespace {
double ControlWeight(double l, double ctrlPlane, double k, double q, double L) {
  return std::sqrt(2.0 / L) * std::sin(k * ctrlPlane) * std::sin(q * l) / (q * (std::cos(q * l) + 1.0));
}
} // namespace

double RisingHalfControlWeight(double, double, double, double l1, double, double ctrlPlane, double k, double,
                               double q, double, double L) {
  return ControlWeight(l1, ctrlPlane, k, q, L);
}

double FallingHalfControlWeight(double, double, double, double, double l2, double ctrlPlane, double k, double,
                                double q, double, double L) {
  return ControlWeight(l2, ctrlPlane, k, q, L);
}

} // namespace quelmar
