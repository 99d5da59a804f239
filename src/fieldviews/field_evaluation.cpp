/*
 * Turns the coefficient vectors of a solved run into field values at points. TLevelField sorts one
 * level's cells into a grid of bins; its At reads a single bin and sums the basis functions found
 * there, and the time synthesis and the range search are built on it. The coefficients come
 * straight from PortVector or, with loads, from SuperposeLoads, and k comes from FieldWavenumber.
 * SuperposeLoads and StimulusSpectrum set the variable "f" of the shared ExprParser, so an
 * expression evaluated later sees the last value set there.
 */
#include "fieldviews/field_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numerics/complex_matrix.h"
#include "numerics/physical_constants.h"
#include "numerics/scalar_helpers.h"
#include "platform/message_log.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {

constexpr double TwoPi = 6.283185307179586;
// Caps the grid at 256 x 256 = 65536 bins; a level with more entries than that holds more than one
// per bin on average.
constexpr int MaxBinsPerSide = 256;

// sin(k d) / sin(k l), the linear ratio d / l where sin(k l) vanishes.
double RooftopHalf(double d, double k, double l) {
  const double s = std::sin(k * l);
  // For tiny k l both sines are proportional to their arguments, so the ratio is d / l anyway: d =
  // l / 2 gives 0.5.
  if (s == 0.0 || std::abs(k * l) < 1e-9) return d / l;
  return std::sin(k * d) / s;
}

Complesso Scaled(Complesso c, double s) {
  return {c.Re * s, c.Im * s};
}

// Multiplies by e^{j phi}: (1, 0) turned by pi / 2 becomes (0, 1).
Complesso Rotated(Complesso c, double phi) {
  const double cs = std::cos(phi), sn = std::sin(phi);
  return {c.Re * cs - c.Im * sn, c.Re * sn + c.Im * cs};
}

double Sq(double v) {
  return v * v;
}

// Levels count from 1, the run's per-level arrays from 0.
int LevelElement(int level) {
  return level - 1;
}

} // namespace

double SinusoidalRooftop(double a, double Inf, double Sup, double Sup2, double k, double l1, double l2) {
  // The position is not checked against the cell, so At calls Contains first. With Inf = 0, Sup =
  // 1, Sup2 = 3, l1 = 1, l2 = 2 and k = 0, a = 0.5 gives 0.5 on the rising half and a = 2 gives (3
  // - 2) / 2 = 0.5 on the falling one; the peak at Sup is 1.
  if (a <= Sup && l1 > 0) return RooftopHalf(a - Inf, k, l1);
  if (l2 > 0) return RooftopHalf(Sup2 - a, k, l2);
  return 0;
}

double FieldWavenumber(const TSolvedRun& run, int fi) {
  double fGHz = 0;
  // The asymptotic case ignores fi, so every frequency then shares one wavenumber. An index out of
  // range leaves 0, which makes the rooftops linear.
  if (run->AsymptoticAvailable)
    fGHz = run->FAsymp;
  else if (fi >= 0 && fi < run.FrequencyCount())
    fGHz = run->Frequencies[static_cast<std::size_t>(fi)];
  return K0PerGHz * fGHz;
}

double FieldFactor(const TSolvedRun& run, int levelSelectorIndex) {
  // Resistivity times current density is the electric field. FieldUnit tests the same condition,
  // and the two must stay in step or the number and its unit disagree.
  return run->SenseLayerOn && levelSelectorIndex == 0 ? run->SenseLayerResistivity : 1.0;
}

std::string FieldUnit(const TSolvedRun& run, int levelSelectorIndex) {
  return run->SenseLayerOn && levelSelectorIndex == 0 ? " V/m" : " A/m^2";
}

// ---------------------------------------------------------------------------------------------

TLevelField::TLevelField(const TSolvedRun& run, int level, int slice)
    : run_(run), level_(level), slice_(slice) {
  // Must come before the per-level arrays are indexed. Returning here leaves bins_ empty, which At
  // and InAnyCell read as no current anywhere.
  if (!LevelInRange(level) || slice < 0) return;
  const TSolvedRunData& d = *run;
  const int L = LevelElement(level);

  // Every cell of the level with its coefficient index, families in evaluation order.
  std::vector<Entry> entries;
  // The list position and the coefficient index advance together, so the n-th cell of a family
  // keeps the n-th coefficient. The walk ends at the first position outside the list.
  auto add = [&](Family f, int first, int count, std::size_t listSize, int indexBase) {
    for (int i = 0; i < count; ++i) {
      const int at = first + i;
      if (at < 0 || at >= static_cast<int>(listSize)) break;
      entries.push_back({f, at, indexBase + i});
    }
  };
  const int nx = d.VNdimx[L], allx = d.VDimx[L], nz = d.VNDimz[L], allz = d.VDimz[L], ny = d.VDimY[L];
  // The slices share their cells but each has its own block of coefficients. With an offset of
  // 100, 40 x cells and slice 2, the block starts at 180; if 30 of the cells are regular, the
  // special ones begin at 210.
  const int ox = d.UnknownOffsetX[L] + slice * allx;
  const int oy = d.UnknownOffsetY[L] + slice * ny;
  const int oz = d.UnknownOffsetZ[L] + slice * allz;
  add(RegularX, d.ListOffsetJx[L], nx, d.ListaJx.size(), ox);
  add(SpecialX, d.ListOffsetSpecialJx[L], allx - nx, d.ListaSpecialJx.size(), ox + nx);
  add(Y, d.ListOffsetJy[L], ny, d.ListaJy.size(), oy);
  add(RegularZ, d.ListOffsetJz[L], nz, d.ListaJz.size(), oz);
  add(SpecialZ, d.ListOffsetSpecialJz[L], allz - nz, d.ListaSpecialJz.size(), oz + nz);
  if (entries.empty()) return;

  struct Box {
    double x0, x1, z0, z1;
  };
  // The box must cover what Contains accepts for the same family: a cell is found only through the
  // bins its box touches, so the two switches have to change together.
  auto boxOf = [&](const Entry& e) -> Box {
    switch (e.family) {
    case RegularX: {
      const auto& c = d.ListaJx[static_cast<std::size_t>(e.cell)];
      return {c.Infx, c.Sup2x, c.infz, c.supz};
    }
    case SpecialX: {
      const auto& c = d.ListaSpecialJx[static_cast<std::size_t>(e.cell)];
      return {c.Infx, std::max(c.Sup2x, c.Supx), c.infz, c.supz};
    }
    case Y: {
      const auto& c = d.ListaJy[static_cast<std::size_t>(e.cell)];
      return {c.Infx, c.Supx, c.infz, c.supz};
    }
    case RegularZ: {
      const auto& c = d.ListaJz[static_cast<std::size_t>(e.cell)];
      return {c.Infx, c.Supx, c.infz, c.Sup2z};
    }
    case SpecialZ: {
      const auto& c = d.ListaSpecialJz[static_cast<std::size_t>(e.cell)];
      return {c.Infx, c.Supx, c.infz, std::max(c.Sup2z, c.supz)};
    }
    }
    return {0, 0, 0, 0};
  };
  // Starts from a real box rather than zeros, which would stretch the extent to the origin.
  Box all = boxOf(entries.front());
  for (const Entry& e : entries) {
    const Box b = boxOf(e);
    all = {std::min(all.x0, b.x0), std::max(all.x1, b.x1), std::min(all.z0, b.z0), std::max(all.z1, b.z1)};
  }
  if (!std::isfinite(all.x0) || !std::isfinite(all.x1) || !std::isfinite(all.z0) || !std::isfinite(all.z1))
    return;
  // About one cell per bin on average.
  const int side =
      std::clamp(static_cast<int>(std::sqrt(static_cast<double>(entries.size()))), 1, MaxBinsPerSide);
  nbx_ = nbz_ = side;
  x0_ = all.x0;
  z0_ = all.z0;
  // A flat extent gets a bin size of 1 so that BinOf does not divide by zero.
  bw_ = all.x1 > all.x0 ? (all.x1 - all.x0) / side : 1.0;
  bh_ = all.z1 > all.z0 ? (all.z1 - all.z0) / side : 1.0;
  bins_.assign(static_cast<std::size_t>(nbx_) * static_cast<std::size_t>(nbz_), {});
  // Filling in entry order keeps the list order within each bin, which At needs to settle
  // overlapping vertical cells.
  for (const Entry& e : entries) {
    const Box b = boxOf(e);
    // The negated comparisons also skip a cell with a NaN bound, which std::min and std::max above
    // can pass over without spoiling the extent.
    if (!(b.x1 > b.x0) || !(b.z1 > b.z0)) continue; // an empty half-open extent holds no point
    // A cell is entered in each bin it touches, but a lookup reads one bin only, so it still
    // counts once per point.
    for (int bin : BinsOf(b.x0, b.x1, b.z0, b.z1))
      bins_[static_cast<std::size_t>(bin)].push_back(e);
  }
}

// Bins are numbered row by row along z: with 4 per side, column 1 of row 2 is bin 9. Clamping
// before the cast keeps far points from overflowing int and sends them to an edge bin, where
// Contains rejects them. Callers must check that bins_ is not empty, since with no bins the
// clamp's upper limit would lie below its lower one.
int TLevelField::BinOf(double x, double z) const {
  // Monotonic in x and z, so a point inside a cell falls in one of the cell's bins.
  const int i = static_cast<int>(std::clamp(std::floor((x - x0_) / bw_), 0.0, static_cast<double>(nbx_ - 1)));
  const int j = static_cast<int>(std::clamp(std::floor((z - z0_) / bh_), 0.0, static_cast<double>(nbz_ - 1)));
  return j * nbx_ + i;
}

// Splits the two corner bins back into rows and columns and lists the rectangle between them. With
// 4 bins per side, corners 9 and 14 give 9, 10, 13 and 14. A bin touched only by the upper edge is
// listed too, which costs one more Contains test but changes no result.
std::vector<int> TLevelField::BinsOf(double x0, double x1, double z0, double z1) const {
  const int a = BinOf(x0, z0), b = BinOf(x1, z1);
  std::vector<int> out;
  for (int j = a / nbx_; j <= b / nbx_; ++j)
    for (int i = a % nbx_; i <= b % nbx_; ++i)
      out.push_back(j * nbx_ + i);
  return out;
}

// The exact test after the bin has narrowed the candidates. Of two cells that meet at an edge, the
// one starting there owns the point.
bool TLevelField::Contains(const Entry& e, double x, double z) const {
  const TSolvedRunData& d = *run_;
  switch (e.family) {
  case RegularX: {
    const auto& c = d.ListaJx[static_cast<std::size_t>(e.cell)];
    return c.infz <= z && z < c.supz && c.Infx <= x && x < c.Sup2x;
  }
  case SpecialX: {
    const auto& c = d.ListaSpecialJx[static_cast<std::size_t>(e.cell)];
    return c.infz <= z && z < c.supz && c.Infx <= x && x < std::max(c.Sup2x, c.Supx);
  }
  case Y: {
    const auto& c = d.ListaJy[static_cast<std::size_t>(e.cell)];
    return c.Infx <= x && x < c.Supx && c.infz <= z && z < c.supz;
  }
  case RegularZ: {
    const auto& c = d.ListaJz[static_cast<std::size_t>(e.cell)];
    return c.Infx <= x && x < c.Supx && c.infz <= z && z < c.Sup2z;
  }
  case SpecialZ: {
    const auto& c = d.ListaSpecialJz[static_cast<std::size_t>(e.cell)];
    return c.Infx <= x && x < c.Supx && c.infz <= z && z < std::max(c.Sup2z, c.supz);
  }
  }
  return false;
}

bool TLevelField::InAnyCell(double x, double z) const {
  if (bins_.empty()) return false;
  for (const Entry& e : bins_[static_cast<std::size_t>(BinOf(x, z))])
    if (Contains(e, x, z)) return true;
  return false;
}

// Rooftops of the x and z families add up, since a point can lie under the falling half of one and
// the rising half of another. Families not asked for are passed over before their geometry is
// tested.
TCurrentComponents TLevelField::At(double x, double z, const std::vector<Complesso>& c, double k, double A,
                                   TFieldComponent which) const {
  TCurrentComponents J;
  if (bins_.empty()) return J;
  const bool wantX = which == TFieldComponent::Jx || which == TFieldComponent::Total;
  const bool wantY = which == TFieldComponent::Jy || which == TFieldComponent::Total;
  const bool wantZ = which == TFieldComponent::Jz || which == TFieldComponent::Total;
  const TSolvedRunData& d = *run_;
  auto coef = [&](int index, double sqrtVolume) -> Complesso {
    // A degenerate cell (zero volume) carries no current density.
    if (index < 0 || index >= static_cast<int>(c.size()) || sqrtVolume == 0.0) return {0, 0};
    return Scaled(c[static_cast<std::size_t>(index)], A / sqrtVolume);
  };
  auto add = [](Complesso& sum, Complesso v, double shape) {
    sum.Re += v.Re * shape;
    sum.Im += v.Im * shape;
  };
  for (const Entry& e : bins_[static_cast<std::size_t>(BinOf(x, z))]) {
    switch (e.family) {
    case RegularX:
    case SpecialX:
      if (!wantX || !Contains(e, x, z)) break;
      if (e.family == RegularX) {
        const auto& g = d.ListaJx[static_cast<std::size_t>(e.cell)];
        add(J.Jx, coef(e.index, g.SQRTvolume),
            SinusoidalRooftop(x, g.Infx, g.Supx, g.Sup2x, k, g.l1x, g.l2x));
      } else {
        const auto& g = d.ListaSpecialJx[static_cast<std::size_t>(e.cell)];
        add(J.Jx, coef(e.index, g.SQRTvolume),
            SinusoidalRooftop(x, g.Infx, g.Supx, g.Sup2x, k, g.l1x, g.l2x));
      }
      break;
    // A vertical cell has no shape factor: its density is the same over the whole cell.
    case Y:
      // Set, not added: where vertical cells overlap the last in list order wins.
      if (wantY && Contains(e, x, z))
        J.Jy = coef(e.index, d.ListaJy[static_cast<std::size_t>(e.cell)].SQRTvolume);
      break;
    case RegularZ:
    case SpecialZ:
      if (!wantZ || !Contains(e, x, z)) break;
      if (e.family == RegularZ) {
        const auto& g = d.ListaJz[static_cast<std::size_t>(e.cell)];
        add(J.Jz, coef(e.index, g.SQRTvolume),
            SinusoidalRooftop(z, g.infz, g.supz, g.Sup2z, k, g.l1z, g.l2z));
      } else {
        const auto& g = d.ListaSpecialJz[static_cast<std::size_t>(e.cell)];
        add(J.Jz, coef(e.index, g.SQRTvolume),
            SinusoidalRooftop(z, g.infz, g.supz, g.Sup2z, k, g.l1z, g.l2z));
      }
      break;
    }
  }
  return J;
}

// ---------------------------------------------------------------------------------------------

double DisplayedScalar(const TCurrentComponents& J, TFieldComponent which, TFieldDisplay display, double phi,
                       double F) {
  double v = 0;
  // For a component of 3 + 4j the snapshot is 3 at phi = 0 and -4 at phi = pi / 2, while the
  // magnitude is 5. A single component is therefore signed over phase, but the total is not. The
  // other two display modes both take the magnitude branch.
  if (display == TFieldDisplay::OverPhase) {
    // The instantaneous field at phase phi: Re(J e^{j phi}).
    const double x = Rotated(J.Jx, phi).Re, y = Rotated(J.Jy, phi).Re, z = Rotated(J.Jz, phi).Re;
    switch (which) {
    case TFieldComponent::Jx:
      v = x;
      break;
    case TFieldComponent::Jy:
      v = y;
      break;
    case TFieldComponent::Jz:
      v = z;
      break;
    case TFieldComponent::Total:
      v = std::sqrt(x * x + y * y + z * z);
      break;
    }
  } else {
    switch (which) {
    case TFieldComponent::Jx:
      v = MODULO(J.Jx);
      break;
    case TFieldComponent::Jy:
      v = MODULO(J.Jy);
      break;
    case TFieldComponent::Jz:
      v = MODULO(J.Jz);
      break;
    // The components may peak at different phases, so this can exceed the snapshot total at every
    // phase.
    case TFieldComponent::Total:
      v = std::sqrt(Sq(MODULO(J.Jx)) + Sq(MODULO(J.Jy)) + Sq(MODULO(J.Jz)));
      break;
    }
  }
  return v * F;
}

bool SuperposeLoads(const TSolvedRun& run, int port, int fi, std::vector<Complesso>& Jo1) {
  const TSolvedRunData& d = *run;
  // Zeroed before anything can fail: SynthesiseTime and FindMaxInCurrents ignore the returned flag
  // and rely on a failed call leaving zeros.
  Jo1.assign(static_cast<std::size_t>(std::max(d.NumUnknowns, 0)), Complesso{});
  const int N = run.PortCount();
  if (port < 0 || port >= N) return false;
  auto accumulate = [&](int q, Complesso w) {
    // A port without a vector adds nothing, and a vector longer than NumUnknowns widens the result
    // instead of being cut.
    const std::vector<Complesso>* v = run.PortVector(q, fi);
    if (v == nullptr) return;
    if (Jo1.size() < v->size()) Jo1.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
      Complesso t;
      CMULT((*v)[i], w, t);
      CSUM(Jo1[i], t, Jo1[i]);
    }
  };
  // With a single port there is no other voltage to solve for.
  if (N == 1) {
    accumulate(port, {1, 0});
    return true;
  }
  const int n = N - 1;
  // Maps the unknowns to ports, skipping the stimulus port: with 4 ports and port 1 driven, 0, 1,
  // 2 become 0, 2, 3.
  auto m = [port](int i) { return i < port ? i : i + 1; };
  // Admittances between ports of opposite orientation change sign; the diagonal never does.
  auto sigma = [&](int a, int b) {
    return d.Ports[static_cast<std::size_t>(a)].Orientation ==
                   d.Ports[static_cast<std::size_t>(b)].Orientation
               ? 1.0
               : -1.0;
  };
  const double fHz =
      fi >= 0 && fi < run.FrequencyCount() ? d.Frequencies[static_cast<std::size_t>(fi)] * 1e9 : 0;
  OwnedComplexMatrix A(n, n);
  OwnedComplexVector b(n), x(n);
  // Port m(i)'s current is sum_j Y[m(i)][m(j)] V_j plus the stimulus' share Y[m(i)][port],
  // and its load draws I = -V / Zo.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      A[i][j] = Scaled(run.Y(fi, m(i), m(j)), sigma(m(i), m(j)));
    // The stimulus port's voltage is known to be 1, so its term moves to the right-hand side with
    // a minus sign.
    b[i] = Scaled(run.Y(fi, m(i), port), -sigma(m(i), port));
    const TPortLoad& load = d.Ports[static_cast<std::size_t>(m(i))];
    Complesso Zo = load.Zo;
    // Each part of the impedance can have its own expression, and a part without one keeps its
    // number from Zo.
    if (!load.ZoExpRe.empty() || !load.ZoExpIm.empty()) ExprParser.SetVar("f", fHz);
    if (!load.ZoExpRe.empty()) Zo.Re = EvaluateExpression(load.ZoExpRe);
    if (!load.ZoExpIm.empty()) Zo.Im = EvaluateExpression(load.ZoExpIm);
    // Has to be caught before the division below, as a short has no finite admittance. The row
    // becomes 1 * V = 0.
    if (Zo.Re == 0 && Zo.Im == 0) {
      // A short: the port's voltage is zero whatever the matrix says.
      for (int j = 0; j < n; ++j)
        A[i][j] = {0, 0};
      A[i][i] = {1, 0};
      b[i] = {0, 0};
      continue;
    }
    // Moving the load current -V / Zo to the left adds 1 / Zo to the diagonal. With one other port
    // of equal orientation, a self admittance of 0.02, a mutual one of -0.01 and Zo = 50, the row
    // reads (0.02 + 0.02) V = 0.01, so V = 0.25.
    Complesso y;
    CDIV({1, 0}, Zo, y);
    CSUM(A[i][i], y, A[i][i]);
  }
  std::uint8_t err = 0;
  ComplexLinearSolve(n, A.Get(), b.Get(), x.Get(), err);
  // Infinite or NaN voltages count as failure even when the solver reports no error, because they
  // would spread through the whole vector.
  bool finite = err == 0;
  for (int i = 0; finite && i < n; ++i)
    finite = std::isfinite(x[i].Re) && std::isfinite(x[i].Im);
  if (!finite) {
    LogAdd("Error while computing currents in the terminated circuit");
    return false;
  }
  // Nothing is accumulated until the solution is accepted, so a failure cannot leave a partial
  // sum.
  accumulate(port, {1, 0});
  for (int i = 0; i < n; ++i)
    accumulate(m(i), x[i]);
  return true;
}

std::vector<double> KaiserWeights(int n, double beta, bool kaiser) {
  std::vector<double> w(static_cast<std::size_t>(std::max(n, 0)), 1.0);
  if (!kaiser) return w;
  const double i0 = BesselI0(beta);
  // The weights fall from 1 at i = 0, one side of the window. As i stays below n, r stays below 1
  // and the root is real: n = 4 and i = 2 give I0(0.866 beta) / I0(beta).
  for (int i = 0; i < n; ++i) {
    const double r = static_cast<double>(i) / n;
    w[static_cast<std::size_t>(i)] = BesselI0(beta * std::sqrt(1 - r * r)) / i0;
  }
  return w;
}

double StimulusSpectrum(const std::string& text, double fGHz) {
  // The plain stimulus skips the parser, so "f" keeps its earlier value.
  if (text == "1") return 1;
  ExprParser.SetVar("f", fGHz * 1e9);
  return EvaluateExpression(text);
}

std::vector<double> SynthesiseTime(const TSolvedRun& run, const TLevelField& field, int port,
                                   TFieldComponent which, const std::vector<double>& xs,
                                   const std::vector<double>& zs, const TTimeSynthesis& settings, double A,
                                   double F, const std::function<bool(int)>& progress) {
  // Surplus entries of the longer list are ignored, and the result has this length.
  const std::size_t nPoints = std::min(xs.size(), zs.size());
  std::vector<double> sx(nPoints), sy(nPoints), sz(nPoints);
  // Only points inside a cell carry current; deciding this on the geometry (not on the first
  // frequency's value, which can be zero at a quadrature phase) keeps every conductor point.
  std::vector<char> inside(nPoints);
  for (std::size_t p = 0; p < nPoints; ++p)
    inside[p] = field.InAnyCell(xs[p], zs[p]) ? 1 : 0;
  const int N = run.FrequencyCount();
  const std::vector<double> w = KaiserWeights(N, settings.beta, settings.kaiser);
  std::vector<Complesso> loaded;
  for (int i = 0; i < N; ++i) {
    // Leaves only the loop, so the sums gathered so far still pass through the final scaling.
    if (progress && !progress(i)) break;
    const double f = run->Frequencies[static_cast<std::size_t>(i)];
    const std::vector<Complesso>* c = nullptr;
    if (settings.loads) {
      SuperposeLoads(run, port, i, loaded);
      c = &loaded;
    } else {
      c = run.PortVector(port, i);
    }
    if (c == nullptr) continue;
    const double k = FieldWavenumber(run, i);
    const double weight = w[static_cast<std::size_t>(i)] * StimulusSpectrum(settings.stimulus, f) * F;
    // GHz times ns is a number of cycles, so no unit factor is needed: 2 GHz at 0.125 ns is a
    // quarter turn, or (0, 1).
    const Complesso turn{std::cos(TwoPi * f * settings.tNs), std::sin(TwoPi * f * settings.tNs)};
    for (std::size_t p = 0; p < nPoints; ++p) {
      if (!inside[p]) continue;
      const TCurrentComponents J = field.At(xs[p], zs[p], *c, k, A, which);
      Complesso t;
      CMULT(J.Jx, turn, t);
      sx[p] += t.Re * weight;
      CMULT(J.Jy, turn, t);
      sy[p] += t.Re * weight;
      CMULT(J.Jz, turn, t);
      sz[p] += t.Re * weight;
    }
  }
  double W = 1;
  if (settings.normalise) {
    W = 0;
    for (double v : w)
      W += v;
    // Avoids dividing by zero when the run has no frequencies.
    if (W == 0) W = 1;
  }
  std::vector<double> out(nPoints);
  for (std::size_t p = 0; p < nPoints; ++p) {
    switch (which) {
    case TFieldComponent::Jx:
      out[p] = sx[p] / W;
      break;
    case TFieldComponent::Jy:
      out[p] = sy[p] / W;
      break;
    case TFieldComponent::Jz:
      out[p] = sz[p] / W;
      break;
    // The root is taken after the sum over frequencies, because the signed contributions of each
    // component must be able to cancel first.
    case TFieldComponent::Total:
      out[p] = std::sqrt(sx[p] * sx[p] + sy[p] * sy[p] + sz[p] * sz[p]) / W;
      break;
    }
  }
  return out;
}

bool FindMaxInCurrents(const TSolvedRun& run, const TExtremeSearch& search, bool efield, double& Pmin,
                       double& Pmax, const std::function<bool()>& row) {
  Pmin = Pmax = 0;
  const bool phase = search.display == TFieldDisplay::OverPhase;
  // Both bounds stay 0 until a positive value arrives; a maximum of 5 gives the range -5 to 5 over
  // phase and 0 to 5 otherwise.
  const auto take = [&](double v) {
    if (v <= Pmax) return;
    Pmax = v;
    if (phase) Pmin = -Pmax;
  };
  // Level 1 is the sense layer when there is one: its cells and level carry the E-field search.
  const bool sense = run->SenseLayerOn;
  // Without a sense layer every cell passes. With one, and NSubs = 6, the cells with mDLayer 4
  // pass only for the E-field search and the others only for the current search.
  const auto wanted = [&](int mDLayer) { return !sense || (run->NSubs - mDLayer == 2) == efield; };
  std::vector<TLevelField> levels;
  const int first = efield ? 1 : (sense ? 2 : 1), last = efield ? 1 : run->NumConductorLevels;
  for (int L = first; L <= last; ++L)
    levels.emplace_back(run, L, 0);

  const double stepX = run->BoxDimX / 50, stepZ = run->BoxDimZ / 50;
  // The quotient is cut to a whole number but is at least 1, so small cells are still sampled
  // once. A cell 3.5 steps wide is split into 3 parts.
  const auto parts = [](double extent, double step) {
    return step > 0 ? std::max(static_cast<int>(extent / step), 1) : 1;
  };
  // Visits the parts' lower corners row by row; false when row() stopped the walk.
  const auto walk = [&](const auto& visit) {
    const auto cell = [&](double x0, double w, double z0, double d) {
      const int nx = parts(w, stepX), nz = parts(d, stepZ);
      for (int a = 0; a < nx; ++a) {
        // Asked before the row is visited, so a stop takes effect without sampling that row.
        if (row && !row()) return false;
        for (int b = 0; b < nz; ++b)
          visit(x0 + a * w / nx, z0 + b * d / nz);
      }
      return true;
    };
    if (run->Mode25D) {
      // An x cell spans both halves of its rooftop, hence the sum of the two lengths.
      for (const TXCellGeometry& g : run->ListaJx)
        if (wanted(g.mDLayer) && !cell(g.Infx, g.l1x + g.l2x, g.infz, g.lz)) return false;
    } else {
      for (const TYCellGeometry& g : run->ListaJy)
        if (wanted(g.mDLayer) && !cell(g.Infx, g.lx, g.infz, g.lz)) return false;
    }
    return true;
  };

  if (search.display == TFieldDisplay::Time) {
    std::vector<double> xs, zs;
    // The points are collected first because the synthesis runs over frequencies on the outside
    // and needs all points at once. row() is therefore asked per row here and per frequency of
    // each level below.
    if (!walk([&](double x, double z) {
          xs.push_back(x);
          zs.push_back(z);
        }))
      return false;
    TTimeSynthesis settings = search.time;
    settings.loads = search.loads;
    settings.normalise = false;
    bool going = true;
    for (const TLevelField& field : levels) {
      const std::vector<double> v =
          SynthesiseTime(run, field, search.port, search.which, xs, zs, settings, search.A, 1, [&](int) {
            // Once false, going stays false and row() is not asked again. The flag is needed
            // because SynthesiseTime returns normally after a stop; the partial values are still
            // taken before the search ends.
            going = going && (!row || row());
            return going;
          });
      for (double value : v)
        take(std::abs(value));
      if (!going) return false;
    }
    return true;
  }

  std::vector<Complesso> loaded;
  const std::vector<Complesso>* c = nullptr;
  if (search.loads) {
    SuperposeLoads(run, search.port, search.fi, loaded);
    c = &loaded;
  } else {
    c = run.PortVector(search.port, search.fi);
  }
  // No coefficients means an empty range, not a stopped search, hence true.
  if (c == nullptr) return true;
  const double k = FieldWavenumber(run, search.fi);
  return walk([&](double x, double z) {
    // The walk does not say which level a cell belongs to, so each point is tried on all of them;
    // a level without current there gives 0, which take ignores.
    for (const TLevelField& field : levels) {
      const TCurrentComponents J = field.At(x, z, *c, k, search.A, search.which);
      // Components not selected are 0, so this is the modulus of the chosen one or of the total.
      // Using it over phase too gives bounds that hold at every phase.
      take(std::sqrt(J.Jx.Re * J.Jx.Re + J.Jx.Im * J.Jx.Im + J.Jy.Re * J.Jy.Re + J.Jy.Im * J.Jy.Im +
                     J.Jz.Re * J.Jz.Re + J.Jz.Im * J.Jz.Im));
    }
  });
}

std::uint32_t GaussianChannels(double t, double top) {
  // The channels' widths scale with the range itself: a range of 1e-11 (a body force in N/m^3 at
  // a weak field) spreads over the colours as one of 1e3 does. A range no wider than the
  // extremes' start (a maximum of 1e-20) holds no field at all: it stays unscaled and paints
  // white, as an empty range does; the 1e-9 only keeps that finite.
  const double scale = std::abs(top);
  if (scale > kNoFieldRange) {
    t /= scale;
    top /= scale;
  }
  // After scaling a positive span, top is 1 and c is about 12, so a channel half a span from its
  // centre drops to e^-3. At t = top red is 255, green 13 and blue 0, packed as 255 + 256 * 13 =
  // 3583.
  const double c = 3 / (Sq(top / 2) + 1e-9);
  auto channel = [&](double centre) {
    return static_cast<std::uint32_t>(std::nearbyint(255 * std::exp(-c * Sq(t - centre))));
  };
  return channel(top) + 256 * channel(top / 2) + 65536 * channel(top / 4);
}

std::uint32_t FieldColor(double v, double pmin, double pmax) {
  // Shifting by pmin puts a zero field at mid-span in the signed display: on -5 to 5, v = 0 gives
  // green 255, red 13 and blue 120.
  return GaussianChannels(v - pmin, pmax - pmin);
}

} // namespace quelmar
