// The mesher's clean-up of vertical cells and half rooftops, and its sort of mesh lines, as they
// were first written: every search a scan of the whole list, begun again after every change; a
// bubble sort that merges close lines as they meet. Kept only to show that the
// clean-up the mesher uses leaves the same cells, in the same order, with the same port
// positions, on any list.
#include "mesh_cleanup_reference.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/cell_material.h"
#include "layout/contacts.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_lines.h"
#include "layout/rooftop_family.h"
#include "layout/solver_values.h"
#include "numerics/geometry.h"

namespace quelmar::reference {

namespace {

// The single steps on the ports.
void RemovePortCellIndex(TPortList& ports, bool direction, int p) {
  for (auto& port : ports) {
    if (port->kind != TKindPort::kEdge || port->Horizontal != direction) continue;
    // The entry that named the removed cell is found before the others move down onto p.
    auto& v = port->ListaIndici;
    // If p stands more than once, only its last entry goes; the others then name the cell that
    // moved down onto p. With p = 4, {2, 4, 5} becomes {2, 4}, where the 4 is the old cell 5.
    int lastEqual = -1;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (v[k] == p) lastEqual = static_cast<int>(k);
    for (int& e : v)
      if (e > p) --e;
    if (lastEqual >= 0) v.erase(v.begin() + lastEqual);
  }
}

// Makes room in the internal ports' lists for a rooftop inserted at p: positions from p on move up
// by one, so p = 3 turns {1, 3, 4} into {1, 4, 5}. It must run before the new rooftop is attached,
// or the new entry would move as well.
void ShiftPortCellIndices(TPortList& ports, bool direction, int p) {
  for (auto& port : ports) {
    if (port->kind != TKindPort::kInternal || port->Horizontal != direction) continue;
    for (int& e : port->ListaIndici)
      if (e >= p) ++e;
  }
}

bool CellHasPort(int p, const TPortList& ports, bool direction) {
  for (const auto& port : ports) {
    if (port->kind == TKindPort::kVia || port->Horizontal != direction) continue;
    if (std::find(port->ListaIndici.begin(), port->ListaIndici.end(), p) != port->ListaIndici.end())
      return true;
  }
  return false;
}

// Records rooftop p on the internal port whose line, the shape's position plus the port's offset
// in it, falls on the rooftop's peak, the line between its two cells. The first shape that passes
// the slot, layer, line and polygon tests settles it, and p is not entered twice.
void AttachInternal(int p, const TShapeList& shapes, TPortList& ports, int mDLayer, double peak, double px,
                    double pz, bool horizontal) {
  for (const auto& s : shapes) {
    const int slot = horizontal ? s->InternalPortH : s->InternalPortV;
    if (slot < 0 || slot >= static_cast<int>(ports.size()) || s->DLayer != mDLayer) continue;
    TEdgePort& port = *ports[static_cast<std::size_t>(slot)];
    const double line = (horizontal ? s->Posx : s->Posy) + port.PosInHostCond;
    if (!IsEqualRel(line, peak)) continue;
    if (!PointInPolygon(px, pz, s->RPoints.data(), static_cast<int>(s->RPoints.size()))) continue;
    if (std::find(port.ListaIndici.begin(), port.ListaIndici.end(), p) == port.ListaIndici.end())
      port.ListaIndici.push_back(p);
    return;
  }
}

void AttachInternalPortH(int p, const TShapeList& shapes, TPortList& ports, const TElListaJx& cell) {
  AttachInternal(p, shapes, ports, cell.mDLayer, cell.Supx, cell.Supx, cell.infz, true);
}

void AttachInternalPortV(int p, const TShapeList& shapes, TPortList& ports, const TElListaJz& cell) {
  AttachInternal(p, shapes, ports, cell.mDLayer, cell.supz, cell.Infx, cell.supz, false);
}

// Equal cells lie within each other both ways, so a pair of duplicates counts as nested whichever
// comes first. The 1e-9 slack lets an inner side stand slightly outside the outer one.
bool Within(const TElListaJy& inner, const TElListaJy& outer) {
  return inner.Infx >= outer.Infx - 1e-9 && inner.Supx <= outer.Supx + 1e-9 &&
         inner.infz >= outer.infz - 1e-9 && inner.supz <= outer.supz + 1e-9;
}

void RemoveJyCell(TJyList& list, TPortList& ports, NfyType& vDimY, int k) {
  // The layer is read from the cell, so the count must be lowered before the cell is erased at the
  // end.
  AddToLevel(vDimY, LevelOfDLayer(list[static_cast<std::size_t>(k)]->mDLayer), -1);
  for (auto& port : ports) {
    if (port->kind != TKindPort::kVia) continue;
    auto& v = port->ListaIndici;
    auto eq = std::find(v.begin(), v.end(), k);
    if (eq != v.end()) v.erase(eq);
    for (int& e : v)
      if (e > k) --e;
  }
  list.erase(list.begin() + k);
}

void MergeJy(TJyList& list, TPortList& ports, NfyType& vDimY, bool keepInner) {
  bool removed = true;
  while (removed) {
    removed = false;
    const int n = static_cast<int>(list.size());
    // Cell i is tried as the outer, j as the inner. For duplicates at 0 and 1 the pair (0, 1)
    // comes first, so keepInner removes cell 0 and otherwise cell 1 goes. A removal renumbers the
    // cells behind it, so both loops stop at once.
    for (int i = 0; i < n && !removed; ++i)
      for (int j = 0; j < n && !removed; ++j) {
        if (i == j) continue;
        const TElListaJy& ci = *list[static_cast<std::size_t>(i)];
        const TElListaJy& cj = *list[static_cast<std::size_t>(j)];
        if (ci.mDLayer != cj.mDLayer || !Within(cj, ci)) continue;
        RemoveJyCell(list, ports, vDimY, keepInner ? i : j);
        removed = true;
      }
  }
}

// What the clean-up needs beyond the coordinates: the box length along the current and the
// routine that gives a new rooftop its internal port.
struct XFamily : XRooftopFamily {
  static double BoxLength() { return BoxDimX; }
  static void Attach(int p, TPortList& ports, const Roof& cell) {
    AttachInternalPortH(p, MeshedShapeList(), ports, cell);
  }
};

struct ZFamily : ZRooftopFamily {
  static double BoxLength() { return BoxDimZ; }
  static void Attach(int p, TPortList& ports, const Roof& cell) {
    AttachInternalPortV(p, MeshedShapeList(), ports, cell);
  }
};

// The two rooftop types spell this field differently; the overloads let CopySet2 be one template
// for both.
int& CtrlLayer2(TElListaJx& r) {
  return r.CtrlLayer2;
}
int& CtrlLayer2(TElListaJz& r) {
  return r.ctrlLayer2;
}

// The first cell of a rooftop takes its material from one half, the second from the other.
template <class Roof, class Half> void CopySet1(Roof& r, const Half& h) {
  r.resistivity1 = h.resistivity;
  r.epsr1 = h.epsr;
  r.scalingResFact1 = h.scalingResFact;
  r.gm1 = h.gm;
  r.tau1 = h.tau;
  r.ctrlPlane1 = h.ctrlPlane;
  r.tand1 = h.tand;
  r.ResistivityExp1 = h.ResistivityExp;
  r.epsrExp1 = h.epsrExp;
  r.gmExp1 = h.gmExp;
  r.tauExp1 = h.tauExp;
  r.tandExp1 = h.tandExp;
  r.MDielectric1 = h.MDielectric;
  r.ForceSkinEffect1 = h.ForceSkinEffect;
  r.MActive1 = h.MActive;
  r.HorizChan1 = h.HorizChan;
  r.ctrlLayer1 = h.ctrlLayer;
}

template <class Roof, class Half> void CopySet2(Roof& r, const Half& h) {
  r.resistivity2 = h.resistivity;
  r.epsr2 = h.epsr;
  r.scalingResFact2 = h.scalingResFact;
  r.gm2 = h.gm;
  r.tau2 = h.tau;
  r.ctrlPlane2 = h.ctrlPlane;
  r.tand2 = h.tand;
  r.ResistivityExp2 = h.ResistivityExp;
  r.epsrExp2 = h.epsrExp;
  r.gmExp2 = h.gmExp;
  r.tauExp2 = h.tauExp;
  r.tandExp2 = h.tandExp;
  r.MDielectric2 = h.MDielectric;
  r.ForceSkinEffect2 = h.ForceSkinEffect;
  r.MActive2 = h.MActive;
  r.HorizChan2 = h.HorizChan;
  CtrlLayer2(r) = h.ctrlLayer;
}

template <class F>
void RemoveDuplicateSpecial(std::vector<std::unique_ptr<typename F::Half>>& halves,
                            const std::vector<std::unique_ptr<typename F::Roof>>& rooftops, NfyType& vDim,
                            TPortList& ports) {
  // Removing a half changes no other half nor any rooftop: the halves before it stay as they
  // were, so the search goes on from its place.
  std::size_t from = 0;
  bool removed = true;
  while (removed) {
    removed = false;
    for (std::size_t k = from; k < halves.size() && !removed; ++k) {
      const typename F::Half& h = *halves[k];
      for (const auto& r : rooftops) {
        double lo, hi;
        if (r->mDLayer != h.mDLayer ||
            !IntervalsOverlap(F::CrossInf(h), F::CrossSup(h), F::CrossInf(*r), F::CrossSup(*r), lo, hi))
          continue;
        // A half is compared with a rooftop on the cell it keeps: Inf to Sup for the first, Sup to
        // Sup2 for the second. One matching edge is enough once the layer agrees and the two
        // overlap across the current, so cells of different lengths can still count as duplicates.
        const bool same = F::KeepsFirstCell(h)
                              ? IsEqualRel(F::Inf(h), F::Inf(*r)) || IsEqualRel(F::Sup(h), F::Sup(*r))
                              : IsEqualRel(F::Sup2(h), F::Sup2(*r)) || IsEqualRel(F::Sup(h), F::Sup(*r));
        if (!same) continue;
        AddToLevel(vDim, LevelOfDLayer(h.mDLayer), -1);
        RemovePortCellIndex(ports, F::kHorizontal, static_cast<int>(k));
        halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
        // The next half has moved down onto k and is still untried. h no longer refers to a live
        // cell, hence the break before anything reads it.
        from = k;
        removed = true;
        break;
      }
    }
  }
}

// The half that keeps the first cell is "first" (left or top), the other "second".
template <class F>
void JoinHalfRooftops(std::vector<std::unique_ptr<typename F::Half>>& halves,
                      std::vector<std::unique_ptr<typename F::Roof>>& rooftops, NfyType& vDim, NfyType& vNdim,
                      TPortList& ports) {
  using Half = typename F::Half;
  using Roof = typename F::Roof;
  constexpr bool dir = F::kHorizontal;
  // Needs the same layer, one half of each kind and a common peak line. lo and hi come back for
  // the accepted pair, and the join below uses them as the strip that the longer half keeps.
  const auto joinable = [&](int i, int j, double& lo, double& hi) {
    const Half& a = *halves[static_cast<std::size_t>(i)];
    const Half& b = *halves[static_cast<std::size_t>(j)];
    return i != j && a.mDLayer == b.mDLayer && F::KeepsFirstCell(a) != F::KeepsFirstCell(b) &&
           IsEqualRel(F::Sup(a), F::Sup(b)) &&
           IntervalsOverlap(F::CrossInf(a), F::CrossSup(a), F::CrossInf(b), F::CrossSup(b), lo, hi);
  };
  // Each join takes the first joinable pair (i, j) in row order. A join erases halves and may
  // reshape the one it keeps across the current, so rows before the pair hold no join, except
  // with the reshaped half: those are tried against it alone, and the full search goes on from
  // the pair's first row.
  int fromRow = 0;
  // Position of the half the last join cut down, or -1 when that join used up both halves or none
  // has happened yet.
  int reshaped = -1;
  bool joined = true;
  while (joined) {
    joined = false;
    const int n = static_cast<int>(halves.size());
    double lo = 0, hi = 0;
    int i = -1, j = -1;
    for (int r = 0; r < fromRow && reshaped >= 0 && i < 0; ++r)
      if (joinable(r, reshaped, lo, hi)) i = r, j = reshaped;
    for (int r = fromRow; r < n && i < 0; ++r)
      for (int c = 0; c < n && i < 0; ++c)
        if (joinable(r, c, lo, hi)) i = r, j = c;
    if (i >= 0) {
      Half& hi_ = *halves[static_cast<std::size_t>(i)];
      const int fi = F::KeepsFirstCell(hi_) ? i : j;
      const int si = F::KeepsFirstCell(hi_) ? j : i;
      Half& first = *halves[static_cast<std::size_t>(fi)];
      Half& second = *halves[static_cast<std::size_t>(si)];
      const int level = LevelOfDLayer(first.mDLayer);
      auto roof = std::make_unique<Roof>();
      F::Inf(*roof) = F::Inf(first);
      F::Sup(*roof) = F::Sup(first);
      F::Sup2(*roof) = F::Sup2(second);
      F::L1(*roof) = F::L1(first);
      F::L2(*roof) = F::L2(second);
      roof->mDLayer = first.mDLayer;
      CopySet1(*roof, first);
      CopySet2(*roof, second);
      // The far ends across the current agree: the halves make one whole rooftop.
      const bool whole = std::fabs(lo - hi) / F::BoxLength() < 0.001;
      int absorbed = -1;
      if (whole) {
        F::CrossInf(*roof) = F::CrossInf(first);
        F::CrossSup(*roof) = F::CrossSup(first);
        F::CrossLen(*roof) = F::CrossLen(first);
      } else if (F::CrossLen(second) <= F::CrossLen(first) + 1e-9) {
        F::CrossInf(*roof) = F::CrossInf(second);
        F::CrossSup(*roof) = F::CrossSup(second);
        F::CrossLen(*roof) = F::CrossLen(second);
        F::CrossInf(first) = lo;
        F::CrossSup(first) = hi;
        F::CrossLen(first) = hi - lo;
        absorbed = si;
      } else {
        F::CrossInf(*roof) = F::CrossInf(first);
        F::CrossSup(*roof) = F::CrossSup(first);
        F::CrossLen(*roof) = F::CrossLen(first);
        F::CrossInf(second) = lo;
        F::CrossSup(second) = hi;
        F::CrossLen(second) = hi - lo;
        absorbed = fi;
      }
      roof->SQRTvolume = CellSqrtVolume((F::L1(*roof) + F::L2(*roof)) * F::CrossLen(*roof), roof->mDLayer);
      const int pos = std::min(LayerStartIndex(level, vNdim), static_cast<int>(rooftops.size()));
      rooftops.insert(rooftops.begin() + pos, std::move(roof));
      ShiftPortCellIndices(ports, dir, pos);
      F::Attach(pos, ports, *rooftops[static_cast<std::size_t>(pos)]);
      AddToLevel(vNdim, level, 1);
      if (whole) {
        // The higher position goes first so that the lower one still names the right half.
        halves.erase(halves.begin() + std::max(i, j));
        halves.erase(halves.begin() + std::min(i, j));
        // vDim counts rooftops and halves together, vNdim rooftops alone. Here two halves go and
        // one rooftop comes, so vDim falls by one; in the other branch one goes and one comes, so
        // it stays.
        AddToLevel(vDim, level, -1);
        RemovePortCellIndex(ports, dir, std::min(i, j));
        // The first removal has already moved the higher position down by one. Halves 2 and 5 are
        // removed from the ports as 2 and then 4.
        RemovePortCellIndex(ports, dir, std::max(i, j) - 1);
        reshaped = -1;
      } else {
        RemovePortCellIndex(ports, dir, absorbed);
        halves.erase(halves.begin() + absorbed);
        const int kept = absorbed == si ? fi : si;
        // Erasing a half before the kept one moves it down: absorbed 2 and kept 5 give 4.
        reshaped = kept - (absorbed < kept ? 1 : 0);
      }
      // The erased positions are not below this row, so the rows before it keep their numbers.
      fromRow = std::min(i, j);
      joined = true;
    }
  }
  // Halves that found no partner stay only at a box wall or under a port. An erased half leaves k
  // in place, because the next one has moved onto it.
  for (std::size_t k = 0; k < halves.size();) {
    const Half& h = *halves[k];
    const bool atWall = IsEqualRel(F::Inf(h), 0) || IsEqualRel(F::Sup2(h), F::BoxLength());
    if (atWall || CellHasPort(static_cast<int>(k), ports, dir)) {
      ++k;
      continue;
    }
    // No port of this direction names the half, but the call is still needed: it lowers the
    // positions of the later halves in the edge ports, which CellHasPort reads for the next k.
    RemovePortCellIndex(ports, dir, static_cast<int>(k));
    AddToLevel(vDim, LevelOfDLayer(h.mDLayer), -1);
    halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

} // namespace

void MergeJyCells(TJyList& list, TPortList& ports, NfyType& vDimY, bool keepOuter) {
  MergeJy(list, ports, vDimY, !keepOuter);
}

void RemoveDuplicateSpecialJx(TSpecialJxList& halves, const TJxList& rooftops, NfyType& vDimx,
                              TPortList& ports) {
  RemoveDuplicateSpecial<XFamily>(halves, rooftops, vDimx, ports);
}

void RemoveDuplicateSpecialJz(TSpecialJzList& halves, const TJzList& rooftops, NfyType& vDimz,
                              TPortList& ports) {
  RemoveDuplicateSpecial<ZFamily>(halves, rooftops, vDimz, ports);
}

void JoinHalfRooftopsX(TSpecialJxList& halves, TJxList& rooftops, NfyType& vDimx, NfyType& vNdimx,
                       TPortList& ports) {
  JoinHalfRooftops<XFamily>(halves, rooftops, vDimx, vNdimx, ports);
}

void JoinHalfRooftopsZ(TSpecialJzList& halves, TJzList& rooftops, NfyType& vDimz, NfyType& vNDimz,
                       TPortList& ports) {
  JoinHalfRooftops<ZFamily>(halves, rooftops, vDimz, vNDimz, ports);
}

// n is the last line's position, not the count, so n + 1 entries are read; a shorter vector is
// grown with zeros, which then count as lines. On return n is lower by the number of parked lines:
// 1, 1.05 and 2 with a gap of 0.1 and n = 2 end with n = 1.
void SortMeshLines(std::vector<double>& v, int& n, double gap) {
  if (n < 0) return;
  if (v.size() <= static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n) + 1, 0.0);
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      double& a = v[static_cast<std::size_t>(i)];
      double& b = v[static_cast<std::size_t>(i) + 1];
      if (a <= b && std::fabs(a - b) < gap) {
        a = MergedMeshLine;
        // Two parked lines side by side are within any positive gap; counting them as a change
        // would keep the passes going for ever.
        if (!IsEqualRel(b, MergedMeshLine)) changed = true;
      } else if (a > b) {
        std::swap(a, b);
        changed = true;
      }
    }
  }
  int merged = 0;
  for (int i = 0; i <= n; ++i)
    if (IsEqualRel(v[static_cast<std::size_t>(i)], MergedMeshLine)) ++merged;
  n -= merged;
}

// All four sides must agree to within IsEqualRel and the layer exactly; a cell that merely
// contains the given one does not count, unlike the nesting test in MergeJyCells.
bool JyCellExists(const TJyList& list, double x1, double z1, double x2, double z2, int dLayer) {
  for (const auto& c : list)
    if (c->mDLayer == dLayer && IsEqualRel(c->Infx, x1) && IsEqualRel(c->Supx, x2) &&
        IsEqualRel(c->infz, z1) && IsEqualRel(c->supz, z2))
      return true;
  return false;
}

} // namespace quelmar::reference
