// Modes of the shielded box and the closed-form projections of the cells' basis functions onto
// them. The box spans 0 <= x <= a, 0 <= z <= b (metres); a mode along one axis of normalisation
// length L is sqrt(2/L) cos(k x) or sqrt(2/L) sin(k x) with k = i pi / L, and 1/sqrt(L) for k = 0.
// A magnetic wall at x = a (or z = b) doubles L and keeps odd indices only. Also the list of box
// cutoff frequencies (GHz) and its comparison between the enclosure and a de-embedding standard.
// Pure functions: nothing is guarded; sin(q l) = 0 or k^2 = q^2 divides by zero (IEEE result).
#pragma once

#include <numbers>
#include <vector>

namespace quelmar {

inline constexpr double BoxPi = std::numbers::pi;

// Normalisation length of the lateral mode functions along one side of the box [m]: the side,
// doubled when the far wall is magnetic (x = a, z = b).
inline double ModeLength(double side, bool magneticWall) {
  return magneticWall ? 2.0 * side : side;
}

// --- cutoff list ---

// Sort order of two cutoff frequencies: 1 when a > b; 0 when they lie within 1e-9; else -1.
int CompareCutoffs(double a, double b);

// Cutoff frequencies [GHz] of the (m, n) modes of an a x b cross-section [m], m, n >= 0 not both
// zero, up to FMaxGHz, sorted ascending. f = sqrt((m pi/a)^2 + (n pi/b)^2) / (2 pi sqrt(mu0 eps0)).
void BuildCutoffList(double a, double b, std::vector<double>& list);

// Compares the enclosure's cutoff list (BoxDimX x BoxDimZ) with that of a de-embedding standard's
// box: (2 StdLength) x BoxDimZ for the left and right sides, (2 StdLength) x BoxDimX for the top
// and bottom. True when they agree (at once when both stack ends are conductor or magnetic walls);
// otherwise Cutoff receives the frequency [GHz] at which they first differ.
bool CompareCutoffLists(double StdLength, double& Cutoff, bool SideIsLeftRight);

// --- projections of one profile onto one mode function ---
// Family: true = cosine family, false = sine family. x2 is the upper and x1 the lower end of a
// pulse; a rooftop runs from x0 over its peak x1 to x2 with half lengths l1, l2 and profile
// wavenumber q (the mesher stores l1 = x1 - x0, l2 = x2 - x1). The squares are passed by the
// caller, which forms them once per mode.

// Integral of the mode function over [x1, x2].
double PulseProjection(double x2, double x1, bool Family, double k, double L);
// Integral of the rooftop profile (rising half plus falling half) times the mode function.
double RooftopProjection(double x2, double x1, double x0, double l1, double l2, bool Family, double k,
                         double k2, double q, double q2, double L);
// Rising half sin(q (x - x0)) / sin(q l1) on [x0, x1]; x2 and l2 are ignored.
double RisingHalfProjection(double x2, double x1, double x0, double l1, double l2, bool Family, double k,
                            double k2, double q, double q2, double L);
// Falling half sin(q (x2 - x)) / sin(q l2) on [x1, x2]; x0 and l1 are ignored.
double FallingHalfProjection(double x2, double x1, double x0, double l1, double l2, bool Family, double k,
                             double k2, double q, double q2, double L);

// Projections onto the k = 0 mode 1/sqrt(L): only the half lengths, q and L enter.
double RooftopMeanProjection(double x2, double x1, double x0, double l1, double l2, double q, double q2,
                             double L);
double RisingHalfMeanProjection(double x2, double x1, double x0, double l1, double l2, double q, double q2,
                                double L);
double FallingHalfMeanProjection(double x2, double x1, double x0, double l1, double l2, double q, double q2,
                                 double L);

// Control weight of an active brick: the sine-family mode function at the control plane times
// the integral of the half profile, tan(q l / 2) / q = sin(q l) / (q (cos(q l) + 1)).
double RisingHalfControlWeight(double x2, double x1, double x0, double l1, double l2, double ctrlPlane,
                               double k, double k2, double q, double q2, double L);
double FallingHalfControlWeight(double x2, double x1, double x0, double l1, double l2, double ctrlPlane,
                                double k, double k2, double q, double q2, double L);

} // namespace quelmar
