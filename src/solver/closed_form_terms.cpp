#include "solver/closed_form_terms.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "solver_settings/solver_state.h"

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

// A cell's material set at the fill's frequency: the values from `v`, the rest from the record.
template <typename Cell> TMaterialSet SetOf(const Cell& c, const TCellMaterialValues& v, int set) {
  if (set == 1)
    return {v.resistivity, c.scalingResFact1, c.ForceSkinEffect1, c.MDielectric1, v.epsr, v.tand, c.mDLayer};
  return {v.resistivity, c.scalingResFact2, c.ForceSkinEffect2, c.MDielectric2, v.epsr, v.tand, c.mDLayer};
}
template <typename Cell> TMaterialSet OnlySet(const Cell& c, const TCellMaterialValues& v) {
  return {v.resistivity, c.scalingResFact, c.ForceSkinEffect, c.MDielectric, v.epsr, v.tand, c.mDLayer};
}

std::vector<RooftopView> XViews(const TStructureCells& cells, const TUnknownNumbering& num, int level,
                                const TFrequencyState& fs, const TCellMaterials* materials) {
  const std::size_t i = At(level);
  std::vector<RooftopView> views;
  for (int n = 0; n < cells.VDimx[i]; ++n) {
    RooftopView v;
    if (n < cells.VNdimx[i]) {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetJx[i] + n);
      const TElListaJx& c = *(*cells.ListaJx)[k];
      v = {c.Infx,
           c.Supx,
           c.l1x,
           c.l2x,
           c.infz,
           c.lz,
           c.SQRTvolume,
           false,
           0,
           MaterialImpedance(SetOf(c, CellMaterial(materials, c, k, 1), 1), level, fs),
           MaterialImpedance(SetOf(c, CellMaterial(materials, c, k, 2), 2), level, fs)};
    } else {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetSpecialJx[i] + n - cells.VNdimx[i]);
      const TElListaSpecialJx& c = *(*cells.ListaSpecialJx)[k];
      const Complesso zm = MaterialImpedance(OnlySet(c, CellMaterial(materials, c, k)), level, fs);
      v = {c.Infx, c.Supx, c.l1x, c.l2x, c.infz, c.lz, c.SQRTvolume, true, c.halfLeft ? c.l1x : c.l2x,
           zm,     zm};
    }
    views.push_back(v);
  }
  return views;
}

std::vector<RooftopView> ZViews(const TStructureCells& cells, const TUnknownNumbering& num, int level,
                                const TFrequencyState& fs, const TCellMaterials* materials) {
  const std::size_t i = At(level);
  std::vector<RooftopView> views;
  for (int n = 0; n < cells.VDimz[i]; ++n) {
    RooftopView v;
    if (n < cells.VNDimz[i]) {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetJz[i] + n);
      const TElListaJz& c = *(*cells.ListaJz)[k];
      v = {c.infz,
           c.supz,
           c.l1z,
           c.l2z,
           c.Infx,
           c.lx,
           c.SQRTvolume,
           false,
           0,
           MaterialImpedance(SetOf(c, CellMaterial(materials, c, k, 1), 1), level, fs),
           MaterialImpedance(SetOf(c, CellMaterial(materials, c, k, 2), 2), level, fs)};
    } else {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetSpecialJz[i] + n - cells.VNDimz[i]);
      const TElListaSpecialJz& c = *(*cells.ListaSpecialJz)[k];
      const Complesso zm = MaterialImpedance(OnlySet(c, CellMaterial(materials, c, k)), level, fs);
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

SubLevelWeights WeightsOfLevel(int level, const TFrequencyState& fs) {
  const std::size_t k = static_cast<std::size_t>(fs.nSubs - level - 1);
  SubLevelWeights w;
  w.m = fs.nfyLayer[k];
  const double m = w.m;
  const double f = fs.nfFactorLayer[k];
  const double h = fs.hLayer[k];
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

// The term of row n at column c of one family block: the self term on the diagonal, else the
// shared half when both rooftops lie on one strip and one's start is the other's peak (zero for
// any other pair, and then subtracting it leaves the entry as it was).
void AddPairTerm(Complesso* row, int base, int n, int c, const std::vector<RooftopView>& cells, double t,
                 double k) {
  const RooftopView& a = cells[static_cast<std::size_t>(n)];
  if (c == n) {
    if (a.half) {
      Subtract(row[base + n], Times(a.zm1, SelfIntegral(t, a.width, a.halfLength, k, a.sqrtVolume)));
    } else {
      Subtract(row[base + n], Times(a.zm1, SelfIntegral(t, a.width, a.l1, k, a.sqrtVolume)));
      Subtract(row[base + n], Times(a.zm2, SelfIntegral(t, a.width, a.l2, k, a.sqrtVolume)));
    }
    return;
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

// Cells bucketed on a pair of coordinates (strip and start, or strip and peak) so that every cell
// whose pair IsEqualRel-matches a query pair is found without visiting the others. Buckets are
// h wide on both axes, h no narrower than any tolerance window, so a query probes at most three
// buckets per axis; the exact test is still made by AddPairTerm on every candidate.
class PairBuckets {
public:
  // False when a coordinate is not finite: buckets cannot hold it and the caller scans instead.
  bool Build(const std::vector<RooftopView>& cells, double RooftopView::*second, double h) {
    h_ = h;
    entries_.clear();
    for (std::size_t n = 0; n < cells.size(); ++n) {
      const double u = cells[n].strip, v = cells[n].*second;
      if (!std::isfinite(u) || !std::isfinite(v)) return false;
      entries_.push_back({Bucket(u), Bucket(v), static_cast<int>(n)});
    }
    std::sort(entries_.begin(), entries_.end());
    return true;
  }

  // Appends every cell within the tolerance window of (u, v) on both axes (and possibly a few
  // farther ones).
  void Collect(double u, double v, std::vector<int>& out) const {
    const double wu = Window(u), wv = Window(v);
    const std::int64_t u0 = Bucket(u - wu), u1 = Bucket(u + wu);
    const std::int64_t v0 = Bucket(v - wv), v1 = Bucket(v + wv);
    for (std::int64_t bu = u0; bu <= u1; ++bu) {
      const auto first = std::lower_bound(entries_.begin(), entries_.end(), Entry{bu, v0, INT_MIN});
      for (auto e = first; e != entries_.end() && e->u == bu && e->v <= v1; ++e)
        out.push_back(e->index);
    }
  }

  // Half-width of the set of values that IsEqualRel can match with q, with a margin: a relative
  // match lies within 1e-5 max(|q|, |v|) < 1.0001e-5 |q| of q, and values below 1e-20 match each
  // other.
  static double Window(double q) { return 2e-5 * std::fabs(q) + 4e-20; }

private:
  struct Entry {
    std::int64_t u, v;
    int index;
    bool operator<(const Entry& o) const {
      if (u != o.u) return u < o.u;
      if (v != o.v) return v < o.v;
      return index < o.index;
    }
  };
  std::int64_t Bucket(double x) const { return static_cast<std::int64_t>(std::floor(x / h_)); }

  double h_ = 1;
  std::vector<Entry> entries_;
};

// Per row n of a family block, the columns AddPairTerm can give a nonzero term for (n itself
// included), ascending and from RowLoopStart(n) on; empty when the buckets cannot be built.
struct NeighbourLists {
  std::vector<int> start; // row n's columns are columns[start[n] .. start[n + 1])
  std::vector<int> columns;
};

bool FindNeighbours(const std::vector<RooftopView>& cells, bool activeTerms, NeighbourLists& lists) {
  double largest = 0;
  for (const RooftopView& v : cells)
    largest = std::max({largest, std::fabs(v.strip), std::fabs(v.start), std::fabs(v.peak)});
  if (!std::isfinite(largest)) return false;
  // Wider than any window, so that coordinates / h stay far inside the integer range.
  const double h = 1.1 * PairBuckets::Window(largest);
  PairBuckets byPeak, byStart;
  if (!byPeak.Build(cells, &RooftopView::peak, h) || !byStart.Build(cells, &RooftopView::start, h))
    return false;
  const int count = static_cast<int>(cells.size());
  lists.start.assign(1, 0);
  lists.columns.clear();
  std::vector<int> found;
  for (int n = 0; n < count; ++n) {
    const RooftopView& a = cells[static_cast<std::size_t>(n)];
    found.assign(1, n);
    byPeak.Collect(a.strip, a.start, found); // b.peak at a.start
    byStart.Collect(a.strip, a.peak, found); // b.start at a.peak
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    const int first = RowLoopStart(n, activeTerms);
    for (const int c : found)
      if (c >= first) lists.columns.push_back(c);
    lists.start.push_back(static_cast<int>(lists.columns.size()));
  }
  return true;
}

// The rooftop terms of one level and family: self terms and the shared half of neighbours on
// the same strip. The scan visits every pair of the row loop; the buckets visit only the pairs
// that can share a half, in the same order, so both leave the same bits in Z.
void AddRooftopTerms(PComplexMatrix Z, const std::vector<RooftopView>& cells, int unknownOffset,
                     const SubLevelWeights& weights, double k, bool activeTerms, bool useBuckets) {
  const int count = static_cast<int>(cells.size());
  NeighbourLists lists;
  const bool buckets = useBuckets && FindNeighbours(cells, activeTerms, lists);
  for (int s = 0; s < weights.m; ++s) {
    const double t = weights.T(s);
    const int base = unknownOffset + s * count;
    for (int n = 0; n < count; ++n) {
      Complesso* row = Z[base + n];
      if (buckets) {
        for (int i = lists.start[static_cast<std::size_t>(n)];
             i < lists.start[static_cast<std::size_t>(n) + 1]; ++i)
          AddPairTerm(row, base, n, lists.columns[static_cast<std::size_t>(i)], cells, t, k);
      } else {
        for (int c = RowLoopStart(n, activeTerms); c < count; ++c)
          AddPairTerm(row, base, n, c, cells, t, k);
      }
    }
  }
}

} // namespace

int RowLoopStart(int n, bool activeTerms) {
  return activeTerms ? 0 : n;
}

Complesso MaterialImpedance(const TMaterialSet& set, int level, const TFrequencyState& fs) {
  const double rho = set.resistivity;
  double r = rho / set.scalingResFact;
  if (set.ForceSkinEffect && rho > 0) {
    const std::size_t layer = static_cast<std::size_t>(set.mDLayer);
    const double skinDepth = std::sqrt(2 * rho / fs.omegaMuLayer[layer].Re);
    const double thickness = set.scalingResFact * fs.hLayer[layer];
    // The current flows in the thinner of the conductor and the skin layer.
    r = rho * fs.hLayer[layer] / (skinDepth > thickness ? thickness : skinDepth);
  }
  if (!set.MDielectric) return {r, 0};
  // Contrast of the brick's permittivity epsr (1 - j tand) against its layer, times j omega eps0,
  // in parallel with the brick's conduction 1 / R.
  const Complesso layerEps = fs.epsLayer[static_cast<std::size_t>(fs.nSubs - level - 1)];
  Complesso e{set.epsr - layerEps.Re, -set.tand * set.epsr - layerEps.Im};
  CIMULT(e, OmegaEps0PerGHz * fs.freqGHz, e);
  e.Re = e.Re + 1 / r;
  Complesso zm;
  CDIV(ComplexOne, e, zm);
  return zm;
}

void AddClosedFormTerms(PComplexMatrix Z, const TStructureCells& cells, const TUnknownNumbering& numbering,
                        int levels, const TFrequencyState& fs, double k0Asymp, bool activeTerms,
                        const TCellMaterials* materials, bool buckets) {
  for (int l = 1; l <= levels; ++l) {
    AddRooftopTerms(Z, XViews(cells, numbering, l, fs, materials), numbering.UnknownOffsetX[At(l)],
                    WeightsOfLevel(l, fs), k0Asymp, activeTerms, buckets);
  }
  for (int l = 1; l <= levels; ++l) {
    const SubLevelWeights weights = WeightsOfLevel(l, fs);
    const int count = cells.VDimY[At(l)];
    for (int s = 0; s < weights.m; ++s) {
      for (int n = 0; n < count; ++n) {
        const std::size_t k = static_cast<std::size_t>(numbering.ListOffsetJy[At(l)] + n);
        const TElListaJy& c = *(*cells.ListaJy)[k];
        const int row = numbering.UnknownOffsetY[At(l)] + s * count + n;
        Subtract(Z[row][row],
                 Times(MaterialImpedance(OnlySet(c, CellMaterial(materials, c, k)), l, fs), weights.W(s)));
      }
    }
  }
  for (int l = 1; l <= levels; ++l) {
    AddRooftopTerms(Z, ZViews(cells, numbering, l, fs, materials), numbering.UnknownOffsetZ[At(l)],
                    WeightsOfLevel(l, fs), k0Asymp, activeTerms, buckets);
  }
}

} // namespace quelmar
