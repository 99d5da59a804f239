/*
 * Computes the far field radiated by the solved cells of a structure's level 1. SenseLayerOf
 * collects the cells and their coefficients from a run, SenseLayerRadiationVector adds up the
 * Fourier transforms of their basis functions for one direction, and FarFieldComponents projects
 * the sums on theta and phi and scales them to field values. AntennaSweep repeats this over a
 * circle or half circle of directions. The regular cells' coefficients are followed by the special
 * cells' in one vector, and the summing loops depend on that order.
 */
#include "charts/far_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "layout/port.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "solver/numbering.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double Eps0Over2Pi = 1.4091578661356412e-12;

Complesso Times(Complesso a, Complesso b) {
  Complesso c;
  CMULT(a, b, c);
  return c;
}

// Part of the rooftop on [b, c], sin(k (c - x)) / sin(k l2), times e^{j u x}.
Complesso FallingHalf(double a, double b, double c, double k, double u, double l1, double l2) {
  // A half of zero length adds nothing, and sin(k l2) in the denominator would be zero.
  if (IsEqualRel(l2, 0)) return {0, 0};
  // The general form divides by k^2 - u^2, so |u| = |k| needs the limit form further down. At u =
  // 0 this branch gives (1 - cos(k l2)) / (k sin(k l2)), about l2 / 2 for a short cell: the area
  // under the falling half.
  if (std::abs(u) != std::abs(k)) {
    const double D2 = (k * k - u * u) * std::sin(k * l2);
    return {-0.5 *
                (-2 * k * std::cos(u * c) + (k + u) * std::cos(k * l2 + u * b) +
                 (k - u) * std::cos(u * b - k * l2)) /
                D2,
            0.5 *
                (2 * k * std::sin(u * c) + (u - k) * std::sin(u * b - k * l2) -
                 (k + u) * std::sin(k * l2 + u * b)) /
                D2};
  }
  // Along the grazing direction the two exponentials of the sine beat into a secular term.
  const double den = 4 * k * std::sin(k * l2);
  // Here a + l1 stands for b, so a + l1 - l2 is 2b - c; the formula holds only for cells with b =
  // a + l1 and c = b + l2. The real part is even in u and the imaginary part odd, which is why
  // only the latter carries the sign of u.
  return {(2 * k * l2 * std::sin(k * c) - std::cos(k * (a + l1 - l2)) + std::cos(k * c)) / den,
          -(u / std::abs(u)) *
              (2 * k * l2 * std::cos(k * c) + std::sin(k * (a + l1 - l2)) - std::sin(k * c)) / den};
}

// Part on [a, b], sin(k (x - a)) / sin(k l1), times e^{j u x}.
Complesso RisingHalf(double a, double b, double k, double u, double l1) {
  // The mirror case of FallingHalf: a cell without a rising part contributes zero.
  if (IsEqualRel(l1, 0)) return {0, 0};
  if (std::abs(u) != std::abs(k)) {
    const double D1 = (k * k - u * u) * std::sin(k * l1);
    return {-0.5 *
                (-2 * k * std::cos(u * a) + (k + u) * std::cos(k * l1 - u * b) +
                 (k - u) * std::cos(k * l1 + u * b)) /
                D1,
            0.5 *
                (2 * k * std::sin(u * a) + (k + u) * std::sin(k * l1 - u * b) -
                 (k - u) * std::sin(k * l1 + u * b)) /
                D1};
  }
  // The same limit for |u| = |k| as in FallingHalf, with a + 2 l1 equal to 2b - a.
  const double den = 4 * k * std::sin(k * l1);
  return {-(2 * k * l1 * std::sin(k * a) - std::cos(k * a) + std::cos(k * (a + 2 * l1))) / den,
          (u / std::abs(u)) * (2 * k * l1 * std::cos(k * a) + std::sin(k * a) - std::sin(k * (a + 2 * l1))) /
              den};
}

// An x cell varies as a rooftop along x and is constant across z, so kx goes with the rooftop and
// kz with the width. The contribution is divided by the cell's SQRTvolume and added to B.
template <class Cell>
void AddXCell(const Cell& cell, Complesso coef, double K0, double kx, double kz, double scale, Complesso& B) {
  const Complesso T = BasisFunctionTransform(cell.Infx, cell.Supx, cell.Sup2x, K0, kx, kz, cell.l1x, cell.l2x,
                                             cell.infz, cell.supz);
  Complesso term = Times(T, coef);
  CRMULT(term, scale / cell.SQRTvolume, term);
  CSUM(B, term, B);
}

// As AddXCell with the axes exchanged: the rooftop runs along z and takes kz, the width lies along
// x and takes kx, and the sum goes to A.
template <class Cell>
void AddZCell(const Cell& cell, Complesso coef, double K0, double kx, double kz, double scale, Complesso& A) {
  const Complesso T = BasisFunctionTransform(cell.infz, cell.supz, cell.Sup2z, K0, kz, kx, cell.l1z, cell.l2z,
                                             cell.Infx, cell.Supx);
  Complesso term = Times(T, coef);
  CRMULT(term, scale / cell.SQRTvolume, term);
  CSUM(A, term, A);
}

} // namespace

// The transform separates into the rooftop's along its own axis, from a over the peak at b to c
// with wave number u, and that of a constant from e to f with wave number v. The result is their
// product.
Complesso BasisFunctionTransform(double a, double b, double c, double k, double u, double v, double l1,
                                 double l2, double e, double f) {
  Complesso X;
  CSUM(RisingHalf(a, b, k, u, l1), FallingHalf(a, b, c, k, u, l1, l2), X);
  // At v = 0 the constant integrates to the width f - e, for instance 2 for e = 0 and f = 2; the
  // formula below would divide by zero.
  Complesso Tv{f - e, 0};
  if (v != 0) {
    Complesso ee, ef;
    CEXP({0, v * e}, ee);
    CEXP({0, v * f}, ef);
    CSUB(ee, ef, Tv);
    // (ee - ef) j / v is the same as (ef - ee) / (j v), the integral of e^{j v x} from e to f.
    CMULT(Tv, {0, 1.0 / v}, Tv);
  }
  return Times(X, Tv);
}

// The theta component, with a as theta and b as phi, of a vector in the layout plane: c1 along phi
// = 0 and c2 along phi = 90 degrees. The factors are real, so real and imaginary parts are scaled
// separately.
Complesso ProjectCosCos(double a, double b, Complesso c1, Complesso c2) {
  return {c1.Re * std::cos(a) * std::cos(b) + c2.Re * std::cos(a) * std::sin(b),
          c1.Im * std::cos(a) * std::cos(b) + c2.Im * std::cos(a) * std::sin(b)};
}

// The phi component of the same vector; it does not depend on theta, so the first argument goes
// unused.
Complesso ProjectSinCos(double /*a*/, double b, Complesso c1, Complesso c2) {
  return {-c1.Re * std::sin(b) + c2.Re * std::cos(b), -c1.Im * std::sin(b) + c2.Im * std::cos(b)};
}

// Multiplies by -j x times the free-space impedance, with x the angular frequency: c = 1 gives a
// purely imaginary negative value. RadiatedFieldPhi has the opposite sign.
Complesso RadiatedFieldTheta(double x, Complesso c) {
  return Times(c, {0, x * -FreeSpaceImpedance});
}

Complesso RadiatedFieldPhi(double x, Complesso c) {
  return Times(c, {0, x * FreeSpaceImpedance});
}

namespace {

// Level 1 of a structure: the first list positions and unknowns of its cells.
struct TLevel1 {
  int nx = 0, allx = 0, nz = 0, allz = 0;           // regular x cells, all x cells, and the same along z
  int jx = 0, specialJx = 0, jz = 0, specialJz = 0; // list positions
  int unknownX = 0, unknownZ = 0;
};

// The initialisers follow the declaration order of TLevel1's fields, all of them int, so a
// reordering there would mix up counts and offsets without a compile error. Index 0 is level 1.
template <class Numbering>
TLevel1 Level1Of(const NfyType& VDimx, const NfyType& VNdimx, const NfyType& VDimz, const NfyType& VNDimz,
                 const Numbering& u) {
  return {VNdimx[0],           VDimx[0],
          VNDimz[0],           VDimz[0],
          u.ListOffsetJx[0],   u.ListOffsetSpecialJx[0],
          u.ListOffsetJz[0],   u.ListOffsetSpecialJz[0],
          u.UnknownOffsetX[0], u.UnknownOffsetZ[0]};
}

// Combined coefficients: one port times V, or every port times its own excitation.
// vectorOf(p): port p's coefficients at the frequency as (data, size), data null when none.
template <class VectorOf>
std::vector<Complesso> SenseCoefficients(int ports, int port, bool multiPort, double V,
                                         SenseLayerCells& cells, VectorOf vectorOf) {
  std::vector<Complesso> J;
  auto accumulate = [&](int p, Complesso w) {
    const auto [v, size] = vectorOf(p);
    if (v == nullptr) return;
    // Grows to the longest port vector; the added elements start at zero, so vectors of different
    // lengths can be summed.
    if (J.size() < static_cast<std::size_t>(size)) J.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
      Complesso t = Times(v[i], w);
      CSUM(J[static_cast<std::size_t>(i)], t, J[static_cast<std::size_t>(i)]);
    }
  };
  // The excitation is applied just once. With several ports it is in the weights, amplitude and
  // phase in degrees turned to radians, and h stays 1; with one port the weight is 1 and V goes
  // into h, which scales the sum later.
  if (multiPort) {
    cells.h = 1;
    for (int p = 0; p < std::min(ports, static_cast<int>(ListaPorte.size())); ++p) {
      const TEdgePort& ep = *ListaPorte[static_cast<std::size_t>(p)];
      Complesso w;
      INVpr(EvaluateExpression(ep.ExpAmplitude), EvaluateExpression(ep.ExpPhase) * Pi / 180, w);
      accumulate(p, w);
    }
  } else {
    cells.h = V;
    accumulate(port, {1, 0});
  }
  return J;
}

// The cells of level 1 with their coefficients in J; geometry(entry) is a list entry's geometry.
template <class XList, class SXList, class ZList, class SZList, class Geometry>
void CollectLevel1(const TLevel1& l, const std::vector<Complesso>& J, const XList& jx,
                   const SXList& specialJx, const ZList& jz, const SZList& specialJz, Geometry geometry,
                   SenseLayerCells& cells) {
  // count entries of list from position at, their unknowns from unknown on; a list may end first.
  auto take = [&](const auto& list, int at, int count, int unknown, auto& out,
                  std::vector<Complesso>& coefs) {
    for (int j = 0; j < count; ++j) {
      if (at + j < 0 || at + j >= static_cast<int>(list.size())) break;
      out.push_back(geometry(list[static_cast<std::size_t>(at + j)]));
      // A cell whose unknown lies outside J gets a zero coefficient instead of being skipped,
      // which keeps cells and coefficients paired by position.
      const int index = unknown + j;
      coefs.push_back(index >= 0 && index < static_cast<int>(J.size()) ? J[static_cast<std::size_t>(index)]
                                                                       : Complesso{});
    }
  };
  // With nx = 5, allx = 8 and unknownX = 10, the regular cells take J[10] to J[14] and the three
  // special ones J[15] to J[17]. Both calls append to CoefX, so the regular cells must come first.
  take(jx, l.jx, l.nx, l.unknownX, cells.Jx, cells.CoefX);
  take(specialJx, l.specialJx, l.allx - l.nx, l.unknownX + l.nx, cells.SpecialJx, cells.CoefX);
  take(jz, l.jz, l.nz, l.unknownZ, cells.Jz, cells.CoefZ);
  take(specialJz, l.specialJz, l.allz - l.nz, l.unknownZ + l.nz, cells.SpecialJz, cells.CoefZ);
}

} // namespace

SenseLayerCells SenseLayerOf(const TSolvedRun& run, int freqIndex, int port, bool multiPort, double V) {
  SenseLayerCells cells;
  const std::vector<Complesso> J = SenseCoefficients(
      run.PortCount(), port, multiPort, V, cells, [&](int p) -> std::pair<const Complesso*, int> {
        const std::vector<Complesso>* v = run.PortVector(p, freqIndex);
        return v ? std::pair<const Complesso*, int>{v->data(), static_cast<int>(v->size())}
                 : std::pair<const Complesso*, int>{nullptr, 0};
      });
  // Without a solution vector for the requested ports no cells are collected, and the field
  // computed from the result is zero.
  if (J.empty()) return cells;
  const TSolvedRunData& d = *run;
  CollectLevel1(
      Level1Of(d.VDimx, d.VNdimx, d.VDimz, d.VNDimz, d), J, d.ListaJx, d.ListaSpecialJx, d.ListaJz,
      d.ListaSpecialJz, [](const auto& c) { return c; }, cells);
  return cells;
}

void SenseLayerRadiationVector(double r, double K0, double theta, double phi, double rho,
                               const SenseLayerCells& cells, Complesso& A, Complesso& B) {
  const double kx = K0 * std::sin(theta) * std::cos(phi);
  const double kz = K0 * std::sin(theta) * std::sin(phi);
  const double scale = cells.h * rho;
  A = B = {0, 0};
  // One index runs on through both loops over x cells, and restarts for the z cells, matching the
  // order in which CollectLevel1 appended the coefficients.
  std::size_t c = 0;
  for (const TXCellGeometry& cell : cells.Jx)
    AddXCell(cell, cells.CoefX[c++], K0, kx, kz, scale, B);
  for (const TXCellGeometry& cell : cells.SpecialJx)
    AddXCell(cell, cells.CoefX[c++], K0, kx, kz, scale, B);
  c = 0;
  for (const TZCellGeometry& cell : cells.Jz)
    AddZCell(cell, cells.CoefZ[c++], K0, kx, kz, scale, A);
  for (const TZCellGeometry& cell : cells.SpecialJz)
    AddZCell(cell, cells.CoefZ[c++], K0, kx, kz, scale, A);
  // Spherical spreading and phase of the far zone; at r = 0 the pattern without them.
  Complesso w{Eps0Over2Pi, 0};
  // For a real distance the factor is Eps0 e^{-j K0 r} / (2 pi r). At r = 0 it keeps the initial
  // constant, which avoids the division and leaves the shape of the pattern unchanged.
  if (!IsEqualAbs(r, 0)) {
    CEXP({0, -K0 * r}, w);
    CRMULT(w, Eps0 / (r * TwoPi), w);
  }
  A = Times(A, w);
  B = Times(B, w);
  B = {-B.Re, -B.Im};
}

FarField FarFieldComponents(double r, double K0, double theta, double phi, double rho, double omega,
                            const SenseLayerCells& cells) {
  const double phiN = -phi; // the layout's z axis points the other way
  Complesso A, B;
  SenseLayerRadiationVector(r, K0, theta, phiN, rho, cells, A, B);
  const Complesso Pcc = ProjectCosCos(theta, phiN, A, B);
  const Complesso Psc = ProjectSinCos(theta, phiN, A, B);
  // The pairing is crossed: the theta field comes from the phi projection and the phi field from
  // the theta projection. This is the far-zone rule for an electric vector potential F, E_theta =
  // -j omega eta F_phi and E_phi = j omega eta F_theta.
  return {RadiatedFieldTheta(omega, Psc), RadiatedFieldPhi(omega, Pcc)};
}

// Fills fields with one entry per returned angle. The fixed angle comes in degrees, but the
// returned angles are in radians.
std::vector<double> AntennaSweep(int kind, double fixedAngleDeg, double r, double K0, double rho,
                                 double omega, const SenseLayerCells& cells, std::vector<FarField>& fields) {
  std::vector<double> angles;
  fields.clear();
  const double fixed = fixedAngleDeg * Pi / 180;
  const bool sweepTheta = kind == 0 || kind == 1;
  for (int i = 0; i < 100; ++i) {
    // Theta runs from -90 degrees in steps of 1.8 to 88.2, phi from -180 in steps of 3.6 to 176.4;
    // the upper end is not reached, and i = 50 is angle 0.
    const double swept = sweepTheta ? i * (Pi / 100) - Pi / 2 : i * (TwoPi / 100) - Pi;
    const double theta = sweepTheta ? swept : fixed;
    const double phi = sweepTheta ? fixed : swept;
    angles.push_back(swept);
    fields.push_back(FarFieldComponents(r, K0, theta, phi, rho, omega, cells));
  }
  return angles;
}

} // namespace quelmar
