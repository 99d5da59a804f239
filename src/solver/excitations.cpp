/*
 * Turns a port's list of cells into unknown numbers with real weights, and uses that one mapping
 * both to build right-hand sides and to read a port's current out of a solution.
 * ForEachPortUnknown walks the cells and hands unknown and weight to a visitor; the excitation
 * functions write through it and PortCurrent sums through it, so source and current agree as long
 * as both choose the same lists. The excitation functions clear b first and then assign entries.
 * Nothing is kept between calls.
 */
#include "solver/excitations.h"

#include <cmath>
#include <cstddef>

#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Levels count from 1. Level 0 would wrap to a huge index, so ForEachPortUnknown calls this only
// after LevelLayerOf has accepted the level.
std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

// The layer whose bottom carries conductor level L, with its thickness and sub-section count.
struct LevelLayer {
  int layer = 0;
  double h = 0.0; // [m]
  // At least 1 whenever LevelLayerOf returns true, so dividing by it is defined.
  int subCount = 1;
};

// Layers are numbered against the levels: with nSubs = 5, level 1 gives layer 3 and level 3 gives
// layer 1.
bool LevelLayerOf(int level, const TFrequencyState& fs, LevelLayer& out) {
  if (!LevelInRange(level)) return false;
  const int layer = fs.nSubs - level - 1;
  if (layer < 1 || layer > MaxLayers) return false;
  out.layer = layer;
  out.h = fs.hLayer[static_cast<std::size_t>(layer)];
  out.subCount = fs.nfyLayer[static_cast<std::size_t>(layer)];
  return out.subCount >= 1;
}

// Null stands for a missing list, a position outside it or an empty slot; callers skip the cell in
// each case.
template <typename List> const typename List::value_type::element_type* CellAt(const List* list, int k) {
  if (list == nullptr || k < 0 || static_cast<std::size_t>(k) >= list->size()) return nullptr;
  return (*list)[static_cast<std::size_t>(k)].get();
}

// Shape factor of an x rooftop: sqrt(lz / ((h / N) (l1x + l2x))); the z rooftop mirrors it.
double XCellFactor(double lz, double l1x, double l2x, const LevelLayer& ll) {
  // Uses the mean slice height h / N even where slices differ; the slice's own height is
  // multiplied in by ForEachPortUnknown. With lz = 4, h = 2, N = 2 and l1x + l2x = 1 the factor is
  // 2.
  return std::sqrt(lz / ((ll.h / ll.subCount) * (l1x + l2x)));
}

// Multiplier of every excitation entry: 1/2 per magnetic lateral wall that is no symmetry plane.
double WallFactor(const TFrequencyState& fs) {
  double f = 1.0;
  if (fs.rightWallPMC && !fs.walls.RightWallSymmetry) f *= 0.5;
  if (fs.lowerWallPMC && !fs.walls.LowerWallSymmetry) f *= 0.5;
  return f;
}

void WriteExcitation(const TEdgePort& port, int n, const TUnknownNumbering& numbering,
                     const TStructureCells& cells, const TFrequencyState& fs, PComplexArray b, double scale) {
  const double factor = WallFactor(fs) * scale;
  ForEachPortUnknown(port, port.kind == TKindPort::kEdge, n, numbering, cells, fs,
                     [&](int unknown, double weight) {
                       // Assigned, not added, so the entry depends only on the last visit to this
                       // unknown.
                       b[unknown] = Complesso{-weight * factor, 0.0};
                     });
}

// The sign test must come before the cast, which would turn -1 into a huge index.
// StandardExcitation relies on negative indices being refused.
bool PortIndexValid(int i, const TPortList& ports) {
  return i >= 0 && static_cast<std::size_t>(i) < ports.size() && ports[static_cast<std::size_t>(i)];
}

} // namespace

double SubsectionHeight(int layer, int j, const TFrequencyState& fs) {
  if (layer < 1 || layer > MaxLayers) return 0.0;
  const std::size_t l = static_cast<std::size_t>(layer);
  const double h = fs.hLayer[l];
  const int count = fs.nfyLayer[l];
  const double f = fs.nfFactorLayer[l];
  // With one or two slices every valid j returns here, so the division by count - 2 is reached
  // only from three slices up. For h = 1, F = 0.1 and four slices the heights are 0.1, 0.4, 0.4,
  // 0.1, which add up to h.
  if (j == 0 || j == count - 1) return h * f;
  return h * (1.0 - 2.0 * f) / (count - 2);
}

void ForEachPortUnknown(const TEdgePort& port, bool edgeLists, int n, const TUnknownNumbering& numbering,
                        const TStructureCells& cells, const TFrequencyState& fs,
                        const std::function<void(int unknown, double weight)>& visit) {
  LevelLayer ll;
  if (!LevelLayerOf(port.Layer, fs, ll)) return;
  const std::size_t L = At(port.Layer);
  // The number is kept in long long until it has passed the range test, because the visitors index
  // b and x without a check of their own.
  const auto emit = [&](long long unknown, double weight) {
    if (unknown >= 0 && unknown < n) visit(static_cast<int>(unknown), weight);
  };

  if (port.kind == TKindPort::kVia) {
    // Vertical current through the whole level: no sub-levels. Only the main structure has via
    // ports, so these are always its cells.
    for (int k : port.ListaIndici) {
      const TElListaJy* cell = CellAt(cells.ListaJy, k);
      if (cell == nullptr) continue;
      const double weight = std::sqrt(cell->lx * cell->lz * ll.subCount / ll.h);
      // k counts through the whole list, so the level's list offset is taken off first: unknown
      // offset 100, list offset 40 and k = 43 give unknown 103.
      emit(static_cast<long long>(numbering.UnknownOffsetY[L]) + k - numbering.ListOffsetJy[L], weight);
    }
    return;
  }

  for (int k : port.ListaIndici) {
    for (int j = 0; j < ll.subCount; ++j) {
      const double height = SubsectionHeight(ll.layer, j, fs);
      long long unknown = 0;
      double factor = 0.0;
      if (port.Horizontal) {
        if (edgeLists) {
          const TElListaSpecialJx* cell = CellAt(cells.ListaSpecialJx, k);
          // A missing cell is missing for every slice, so this leaves the slice loop and goes on
          // with the next k.
          if (cell == nullptr) break;
          factor = XCellFactor(cell->lz, cell->l1x, cell->l2x, ll);
          // Within a slice the half-rooftops come after the VNdimx rooftops, and slices lie VDimx
          // apart. With zero offsets, VNdimx = 10, VDimx = 14, j = 1 and k = 2 the unknown is 10 +
          // 14 + 2 = 26.
          unknown = static_cast<long long>(numbering.UnknownOffsetX[L]) + cells.VNdimx[L] +
                    static_cast<long long>(j) * cells.VDimx[L] + k - numbering.ListOffsetSpecialJx[L];
        } else {
          const TElListaJx* cell = CellAt(cells.ListaJx, k);
          if (cell == nullptr) break;
          factor = XCellFactor(cell->lz, cell->l1x, cell->l2x, ll);
          unknown = static_cast<long long>(numbering.UnknownOffsetX[L]) +
                    static_cast<long long>(j) * cells.VDimx[L] + k - numbering.ListOffsetJx[L];
        }
      } else {
        if (edgeLists) {
          const TElListaSpecialJz* cell = CellAt(cells.ListaSpecialJz, k);
          if (cell == nullptr) break;
          // The z case swaps the roles of the axes: lx is now the width and l1z + l2z the length.
          factor = XCellFactor(cell->lx, cell->l1z, cell->l2z, ll);
          unknown = static_cast<long long>(numbering.UnknownOffsetZ[L]) + cells.VNDimz[L] +
                    static_cast<long long>(j) * cells.VDimz[L] + k - numbering.ListOffsetSpecialJz[L];
        } else {
          const TElListaJz* cell = CellAt(cells.ListaJz, k);
          if (cell == nullptr) break;
          factor = XCellFactor(cell->lx, cell->l1z, cell->l2z, ll);
          unknown = static_cast<long long>(numbering.UnknownOffsetZ[L]) +
                    static_cast<long long>(j) * cells.VDimz[L] + k - numbering.ListOffsetJz[L];
        }
      }
      emit(unknown, height * factor);
    }
  }
}

void PortExcitation(int i, PComplexArray b, int n, const TUnknownNumbering& numbering, const TPortList& ports,
                    const TStructureCells& cells, const TFrequencyState& fs) {
  ZeroComplexVector(b, n);
  if (!PortIndexValid(i, ports)) return;
  WriteExcitation(*ports[static_cast<std::size_t>(i)], n, numbering, cells, fs, b, 1.0);
}

void StandardExcitation(PComplexArray b, int n, const TUnknownNumbering& numbering, const TPortList& ports,
                        const TStructureCells& cells, const TFrequencyState& fs) {
  // A start of -2 makes the pair -2 and -1, which PortIndexValid refuses, so no entry is doubled.
  StandardPairExcitation(b, n, numbering, ports, cells, fs, -2);
}

void StandardPairExcitation(PComplexArray b, int n, const TUnknownNumbering& numbering,
                            const TPortList& ports, const TStructureCells& cells, const TFrequencyState& fs,
                            int pairStart) {
  ZeroComplexVector(b, n);
  for (std::size_t p = 0; p < ports.size(); ++p) {
    if (!ports[p] || ports[p]->kind != TKindPort::kEdge) continue;
    WriteExcitation(*ports[p], n, numbering, cells, fs, b, 1.0);
  }
  // The pair's line is driven twice as hard: its entries are doubled once everything is written.
  for (int p = pairStart; p <= pairStart + 1; ++p) {
    // Each end is tested on its own: if one is missing or no edge port, the other is still
    // doubled.
    if (!PortIndexValid(p, ports) || ports[static_cast<std::size_t>(p)]->kind != TKindPort::kEdge) continue;
    const TEdgePort& port = *ports[static_cast<std::size_t>(p)];
    ForEachPortUnknown(port, true, n, numbering, cells, fs,
                       [&](int unknown, double) { CRMULT(b[unknown], 2.0, b[unknown]); });
  }
}

void PortCurrent(int j, PComplexArray x, Complesso& c, int n, const TUnknownNumbering& numbering,
                 const TPortList& ports, bool edgeLists, const TStructureCells& cells,
                 const TFrequencyState& fs) {
  c = ComplexZero;
  if (!PortIndexValid(j, ports)) return;
  // Neither the minus sign nor the wall halving of the excitation enters here. Solution values 2
  // and 4 with weights 0.5 and 0.25 give 1 + 1 = 2.
  ForEachPortUnknown(*ports[static_cast<std::size_t>(j)], edgeLists, n, numbering, cells, fs,
                     [&](int unknown, double weight) {
                       Complesso term;
                       CRMULT(x[unknown], weight, term);
                       CSUM(c, term, c);
                     });
}

} // namespace quelmar
