#include "solver/closed_form_terms.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/geometry.h"
#include "solver/physical_constants.h"
#include "solver/state.h"

namespace quelmar {

namespace {

std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

// A horizontal cell seen along its current: x rooftops as they are, z rooftops with x and z
// exchanged. A half cell keeps its two lengths (one of them 0) and has one material set.
struct RooftopView {
  double start = 0, peak = 0;  // [m] Infx and Supx (x cells), infz and supz (z cells)
  double l1 = 0, l2 = 0;       // [m] first and second half lengths
  double strip = 0, width = 0; // [m] start and width across the current
  double sqrtVolume = 0;
  bool half = false;
  double halfLength = 0; // [m] the one half of a half cell
  Complesso zm1, zm2;    // material impedance of the first and second half
};

TMaterialSet JxSet1(const TElListaJx& c) {
  return {c.resistivity1, c.scalingResFact1, c.ForceSkinEffect1, c.MDielectric1, c.epsr1, c.tand1, c.mDLayer};
}
TMaterialSet JxSet2(const TElListaJx& c) {
  return {c.resistivity2, c.scalingResFact2, c.ForceSkinEffect2, c.MDielectric2, c.epsr2, c.tand2, c.mDLayer};
}
TMaterialSet JzSet1(const TElListaJz& c) {
  return {c.resistivity1, c.scalingResFact1, c.ForceSkinEffect1, c.MDielectric1, c.epsr1, c.tand1, c.mDLayer};
}
TMaterialSet JzSet2(const TElListaJz& c) {
  return {c.resistivity2, c.scalingResFact2, c.ForceSkinEffect2, c.MDielectric2, c.epsr2, c.tand2, c.mDLayer};
}
template <typename Cell> TMaterialSet OnlySet(const Cell& c) {
  return {c.resistivity, c.scalingResFact, c.ForceSkinEffect, c.MDielectric, c.epsr, c.tand, c.mDLayer};
}

std::vector<RooftopView> XViews(const TStructureCells& cells, const TUnknownNumbering& num, int level) {
  const std::size_t i = At(level);
  std::vector<RooftopView> views;
  for (int n = 0; n < cells.VDimx[i]; ++n) {
    RooftopView v;
    if (n < cells.VNdimx[i]) {
      const TElListaJx& c = *(*cells.ListaJx)[static_cast<std::size_t>(num.ListOffsetJx[i] + n)];
      v = {c.Infx,
           c.Supx,
           c.l1x,
           c.l2x,
           c.infz,
           c.lz,
           c.SQRTvolume,
           false,
           0,
           MaterialImpedance(JxSet1(c), level),
           MaterialImpedance(JxSet2(c), level)};
    } else {
      const TElListaSpecialJx& c = *(
          *cells.ListaSpecialJx)[static_cast<std::size_t>(num.ListOffsetSpecialJx[i] + n - cells.VNdimx[i])];
      const Complesso zm = MaterialImpedance(OnlySet(c), level);
      v = {c.Infx, c.Supx, c.l1x, c.l2x, c.infz, c.lz, c.SQRTvolume, true, c.halfLeft ? c.l1x : c.l2x,
           zm,     zm};
    }
    views.push_back(v);
  }
  return views;
}

std::vector<RooftopView> ZViews(const TStructureCells& cells, const TUnknownNumbering& num, int level) {
  const std::size_t i = At(level);
  std::vector<RooftopView> views;
  for (int n = 0; n < cells.VDimz[i]; ++n) {
    RooftopView v;
    if (n < cells.VNDimz[i]) {
      const TElListaJz& c = *(*cells.ListaJz)[static_cast<std::size_t>(num.ListOffsetJz[i] + n)];
      v = {c.infz,
           c.supz,
           c.l1z,
           c.l2z,
           c.Infx,
           c.lx,
           c.SQRTvolume,
           false,
           0,
           MaterialImpedance(JzSet1(c), level),
           MaterialImpedance(JzSet2(c), level)};
    } else {
      const TElListaSpecialJz& c = *(
          *cells.ListaSpecialJz)[static_cast<std::size_t>(num.ListOffsetSpecialJz[i] + n - cells.VNDimz[i])];
      const Complesso zm = MaterialImpedance(OnlySet(c), level);
      v = {c.infz, c.supz, c.l1z, c.l2z, c.Infx, c.lx, c.SQRTvolume, true, c.halfTop ? c.l1z : c.l2z, zm, zm};
    }
    views.push_back(v);
  }
  return views;
}

// Thickness and vertical-current weight of the sub-levels of one level. The outer and inner
// values follow the weights the solver's stored results were computed with.
struct SubLevelWeights {
  int m = 1;
  double outerT = 0, innerT = 0; // [m]
  double outerW = 0, innerW = 0;
  double T(int s) const { return (s == 0 || s == m - 1) ? outerT : innerT; }
  double W(int s) const { return (s == 0 || s == m - 1) ? outerW : innerW; }
};

SubLevelWeights WeightsOfLevel(int level) {
  const std::size_t k = static_cast<std::size_t>(NSubs - level - 1);
  SubLevelWeights w;
  w.m = NfyLayer[k];
  const double m = w.m;
  const double f = NfFactorLayer[k];
  const double h = HLayer[k];
  double a = 1, b = 1;
  if (!IsEqualRel(f * m, 1)) {
    const double q = 2 * (1 - 2 * f) + (m - 2) * (m - 2) * f;
    a = f * m * q / (m * (1 - 2 * f));
    if (w.m >= 3) b = m * ((1 - 2 * f) / (m - 2)) * q / (m * f * (m - 2));
  }
  w.outerT = h * f * a;
  w.outerW = m * f;
  if (w.m >= 3) { // inner sub-levels exist only from three on
    w.innerT = h * ((1 - 2 * f) / (m - 2)) * b;
    w.innerW = m * (1 - 2 * f) / (m - 2);
  }
  return w;
}

// Integral over a half of length l of the squared rooftop profile sin(k s) / sin(k l), times the
// sub-level thickness t and the strip width w, over the basis normalisation. Where sin(k l)
// vanishes the small-argument limit t w l / 3 holds.
double SelfIntegral(double t, double w, double l, double k, double sqrtVolume) {
  const double x = k * l;
  const double s = std::sin(x);
  if (s * s == 0) return t * w * l / 3 / (sqrtVolume * sqrtVolume);
  return t * w * (x - s * std::cos(x)) / (2 * k * s * s) / (sqrtVolume * sqrtVolume);
}

// Integral of the rising profile of one rooftop against the falling profile of its neighbour
// over their shared half of length l; limit t w l / 6.
double SharedIntegral(double t, double w, double l, double k, double sqrtA, double sqrtB) {
  const double x = k * l;
  const double s = std::sin(x);
  if (s * s == 0) return t * w * l / 6 / (sqrtA * sqrtB);
  return t * w * (s - x * std::cos(x)) / (2 * k * s * s) / (sqrtA * sqrtB);
}

void Subtract(Complesso& entry, Complesso value) {
  CSUB(entry, value, entry);
}

Complesso Times(Complesso a, double b) {
  Complesso c;
  CRMULT(a, b, c);
  return c;
}

// The rooftop terms of one level and family: self terms and the shared half of neighbours on
// the same strip.
void AddRooftopTerms(PComplexMatrix Z, const std::vector<RooftopView>& cells, int unknownOffset,
                     const SubLevelWeights& weights, double k) {
  const int count = static_cast<int>(cells.size());
  for (int s = 0; s < weights.m; ++s) {
    const double t = weights.T(s);
    const int base = unknownOffset + s * count;
    for (int n = 0; n < count; ++n) {
      const RooftopView& a = cells[static_cast<std::size_t>(n)];
      Complesso* row = Z[base + n];
      for (int c = RowLoopStart(n); c < count; ++c) {
        if (c == n) {
          if (a.half) {
            Subtract(row[base + n], Times(a.zm1, SelfIntegral(t, a.width, a.halfLength, k, a.sqrtVolume)));
          } else {
            Subtract(row[base + n], Times(a.zm1, SelfIntegral(t, a.width, a.l1, k, a.sqrtVolume)));
            Subtract(row[base + n], Times(a.zm2, SelfIntegral(t, a.width, a.l2, k, a.sqrtVolume)));
          }
          continue;
        }
        const RooftopView& b = cells[static_cast<std::size_t>(c)];
        Complesso shared = ComplexZero;
        if (IsEqualRel(a.strip, b.strip)) {
          if (IsEqualRel(a.start, b.peak) && (!a.half || a.l1 > 0) && (!b.half || b.l2 > 0)) {
            // a's first half is b's second half
            shared = Times(a.zm1, SharedIntegral(t, a.width, a.l1, k, a.sqrtVolume, b.sqrtVolume));
          } else if (IsEqualRel(b.start, a.peak) && (!b.half || b.l1 > 0) && (!a.half || a.l2 > 0)) {
            shared = Times(b.zm1, SharedIntegral(t, b.width, b.l1, k, a.sqrtVolume, b.sqrtVolume));
          }
        }
        Subtract(row[base + c], shared);
      }
    }
  }
}

} // namespace

int RowLoopStart(int n) {
  return (!ActiveBrickPresent || FillingStandard) ? n : 0;
}

Complesso MaterialImpedance(const TMaterialSet& set, int level) {
  const double rho = set.resistivity;
  double r = rho / set.scalingResFact;
  if (set.ForceSkinEffect && rho > 0) {
    const std::size_t layer = static_cast<std::size_t>(set.mDLayer);
    const double skinDepth = std::sqrt(2 * rho / OmegaMuLayer[layer].Re);
    const double thickness = set.scalingResFact * HLayer[layer];
    // The current flows in the thinner of the conductor and the skin layer.
    r = rho * HLayer[layer] / (skinDepth > thickness ? thickness : skinDepth);
  }
  if (!set.MDielectric) return {r, 0};
  // Contrast of the brick's permittivity epsr (1 - j tand) against its layer, times j omega eps0,
  // in parallel with the brick's conduction 1 / R.
  const Complesso layerEps = EpsLayer[static_cast<std::size_t>(NSubs - level - 1)];
  Complesso e{set.epsr - layerEps.Re, -set.tand * set.epsr - layerEps.Im};
  CIMULT(e, OmegaEps0PerGHz * FreqGHz, e);
  e.Re = e.Re + 1 / r;
  Complesso zm;
  CDIV(ComplexOne, e, zm);
  return zm;
}

void AddClosedFormTerms(PComplexMatrix Z, const TStructureCells& cells, const TUnknownNumbering& numbering,
                        double k0Asymp) {
  for (int l = 1; l <= NumConductorLevels; ++l) {
    AddRooftopTerms(Z, XViews(cells, numbering, l), numbering.UnknownOffsetX[At(l)], WeightsOfLevel(l),
                    k0Asymp);
  }
  for (int l = 1; l <= NumConductorLevels; ++l) {
    const SubLevelWeights weights = WeightsOfLevel(l);
    const int count = cells.VDimY[At(l)];
    for (int s = 0; s < weights.m; ++s) {
      for (int n = 0; n < count; ++n) {
        const TElListaJy& c = *(*cells.ListaJy)[static_cast<std::size_t>(numbering.ListOffsetJy[At(l)] + n)];
        const int row = numbering.UnknownOffsetY[At(l)] + s * count + n;
        Subtract(Z[row][row], Times(MaterialImpedance(OnlySet(c), l), weights.W(s)));
      }
    }
  }
  for (int l = 1; l <= NumConductorLevels; ++l) {
    AddRooftopTerms(Z, ZViews(cells, numbering, l), numbering.UnknownOffsetZ[At(l)], WeightsOfLevel(l),
                    k0Asymp);
  }
}

} // namespace quelmar
