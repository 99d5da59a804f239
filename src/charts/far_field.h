// The far field radiated by the currents of the sense layer (conductor level 1), taken as
// equivalent sources above a ground plane: closed-form spectral transforms of the
// piecewise-sinusoidal rooftop cells, summed into two transverse radiation vectors, projected
// on theta and phi and scaled by the free-space wave impedance. Angles in radians, distances in
// metres, K0 in rad/m, omega in rad/s, resistivity in ohm m. The same entry serves the chart's
// antenna sweeps and the three-dimensional far-field view. Nothing here throws except the
// parser, when a port's excitation texts do not evaluate.
#pragma once

#include <string>
#include <vector>

#include "layout/cells.h"
#include "netdata/solved_run.h"
#include "numerics/complex.h"

namespace quelmar {

// Integral over one cell of the basis function times e^{j u x} along it and e^{j v z} across it.
// Along: sin(k (x - a)) / sin(k l1) on [a, b], sin(k (c - x)) / sin(k l2) on [b, c], l1 = b - a,
// l2 = c - b; across: uniform on [e, f]. k = 0 is not handled (division by zero).
Complesso BasisFunctionTransform(double a, double b, double c, double k, double u, double v, double l1,
                                 double l2, double e, double f);

// c1 cos a cos b + c2 cos a sin b.
Complesso ProjectCosCos(double a, double b, Complesso c1, Complesso c2);
// -c1 sin b + c2 cos b (a is not used).
Complesso ProjectSinCos(double a, double b, Complesso c1, Complesso c2);
// c (x eta0) (-j) and c (x eta0) j, eta0 = 376.7343091821 ohm.
Complesso RadiatedFieldTheta(double x, Complesso c);
Complesso RadiatedFieldPhi(double x, Complesso c);

// The cells of level 1 with the current coefficient of each: regular cells first, then the
// special (half) cells, per direction.
struct SenseLayerCells {
  std::vector<TXCellGeometry> Jx, SpecialJx;
  std::vector<TZCellGeometry> Jz, SpecialJz;
  // Coefficients in the same order: Jx then SpecialJx, Jz then SpecialJz.
  std::vector<Complesso> CoefX, CoefZ;
  double h = 1; // the single port's stimulus voltage V, or 1 with all ports excited
};

// Level 1 of a solved run's structure with the coefficients of port `port` at the run's frequency
// index freqIndex times V, or with multiPort the sum over every port of its excitation (amplitude,
// phase in degrees from the layout's expression texts) times its currents. Empty when the run
// holds no currents for that index. Every view of a pattern reads the run the store keeps
// (StoredSolvedRun), never the live mesh, so an edit after the run changes no pattern.
SenseLayerCells SenseLayerOf(const TSolvedRun& run, int freqIndex, int port, bool multiPort, double V);

struct FarField {
  Complesso Etheta, Ephi;
};

// (A, B): the transverse sums of the cells' transforms, weighted by h rho / SQRTvolume and the
// distance factor (phi already negated).
void SenseLayerRadiationVector(double r, double K0, double theta, double phi, double rho,
                               const SenseLayerCells& cells, Complesso& A, Complesso& B);

// The far field at distance r in direction (theta, phi).
FarField FarFieldComponents(double r, double K0, double theta, double phi, double rho, double omega,
                            const SenseLayerCells& cells);

// The antenna sweep of the x-y chart: 100 angles, theta from -90 degrees in pi/100 steps (kinds
// 0 and 1, phi fixed) or phi from -180 degrees in 2 pi/100 steps (kinds 2 and 3, theta fixed).
// Returns the swept angles [rad] and fills the fields.
std::vector<double> AntennaSweep(int kind, double fixedAngleDeg, double r, double K0, double rho,
                                 double omega, const SenseLayerCells& cells, std::vector<FarField>& fields);

} // namespace quelmar
