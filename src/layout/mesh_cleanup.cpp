#include "layout/mesh_cleanup.h"

#include <algorithm>
#include <cmath>

#include "layout/cell_material.h"
#include "layout/contacts.h"
#include "layout/solver_values.h"
#include "numerics/geometry.h"

namespace quelmar {

int LevelOfDLayer(int dLayer) { return NSubs - dLayer - 1; }

void AddToLevel(NfyType& counts, int level, int delta) {
  if (LevelInRange(level)) counts[static_cast<std::size_t>(level - 1)] += delta;
}

namespace {


}  // namespace

void RemovePortCellIndex(TPortList& ports, bool direction, int p) {
  for (auto& port : ports) {
    if (port->kind != TKindPort::kEdge || port->Horizontal != direction) continue;
    // The entry that named the removed cell is found before the others move down onto p.
    auto& v = port->ListaIndici;
    int lastEqual = -1;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (v[k] == p) lastEqual = static_cast<int>(k);
    for (int& e : v)
      if (e > p) --e;
    if (lastEqual >= 0) v.erase(v.begin() + lastEqual);
  }
}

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

namespace {

void AttachInternal(int p, const TShapeList& shapes, TPortList& ports, int mDLayer, double peak,
                    double px, double pz, bool horizontal) {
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

}  // namespace

void AttachInternalPortH(int p, const TShapeList& shapes, TPortList& ports, const TElListaJx& cell) {
  AttachInternal(p, shapes, ports, cell.mDLayer, cell.Supx, cell.Supx, cell.infz, true);
}

void AttachInternalPortV(int p, const TShapeList& shapes, TPortList& ports, const TElListaJz& cell) {
  AttachInternal(p, shapes, ports, cell.mDLayer, cell.supz, cell.Infx, cell.supz, false);
}

namespace {

bool Within(const TElListaJy& inner, const TElListaJy& outer) {
  return inner.Infx >= outer.Infx - 1e-9 && inner.Supx <= outer.Supx + 1e-9 &&
         inner.infz >= outer.infz - 1e-9 && inner.supz <= outer.supz + 1e-9;
}

void RemoveJyCell(TJyList& list, TPortList& ports, NfyType& vDimY, int k) {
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

}  // namespace

void MergeJyCells(TJyList& list, TPortList& ports, NfyType& vDimY) {
  MergeJy(list, ports, vDimY, false);
}

void MergeJyCellsV10(TJyList& list, TPortList& ports, NfyType& vDimY) {
  MergeJy(list, ports, vDimY, true);
}

void RemoveDuplicateSpecialJz(TSpecialJzList& halves, const TJzList& rooftops, NfyType& vDimz,
                              TPortList& ports) {
  bool removed = true;
  while (removed) {
    removed = false;
    for (std::size_t k = 0; k < halves.size() && !removed; ++k) {
      const TElListaSpecialJz& h = *halves[k];
      for (const auto& r : rooftops) {
        double lo, hi;
        if (r->mDLayer != h.mDLayer || !IntervalsOverlap(h.Infx, h.Supx, r->Infx, r->Supx, lo, hi))
          continue;
        const bool same = h.halfTop
                              ? IsEqualRel(h.infz, r->infz) || IsEqualRel(h.supz, r->supz)
                              : IsEqualRel(h.Sup2z, r->Sup2z) || IsEqualRel(h.supz, r->supz);
        if (!same) continue;
        AddToLevel(vDimz, LevelOfDLayer(h.mDLayer), -1);
        RemovePortCellIndex(ports, false, static_cast<int>(k));
        halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
        removed = true;
        break;
      }
    }
  }
}

void RemoveDuplicateSpecialJx(TSpecialJxList& halves, const TJxList& rooftops, NfyType& vDimx,
                              TPortList& ports) {
  bool removed = true;
  while (removed) {
    removed = false;
    for (std::size_t k = 0; k < halves.size() && !removed; ++k) {
      const TElListaSpecialJx& h = *halves[k];
      for (const auto& r : rooftops) {
        double lo, hi;
        if (r->mDLayer != h.mDLayer || !IntervalsOverlap(h.infz, h.supz, r->infz, r->supz, lo, hi))
          continue;
        const bool same = h.halfLeft
                              ? IsEqualRel(h.Infx, r->Infx) || IsEqualRel(h.Supx, r->Supx)
                              : IsEqualRel(h.Sup2x, r->Sup2x) || IsEqualRel(h.Supx, r->Supx);
        if (!same) continue;
        AddToLevel(vDimx, LevelOfDLayer(h.mDLayer), -1);
        RemovePortCellIndex(ports, true, static_cast<int>(k));
        halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
        removed = true;
        break;
      }
    }
  }
}

namespace {

void CopySet1(TElListaJx& r, const TElListaSpecialJx& h) {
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

void CopySet2(TElListaJx& r, const TElListaSpecialJx& h) {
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
  r.CtrlLayer2 = h.ctrlLayer;
}

void CopySet1(TElListaJz& r, const TElListaSpecialJz& h) {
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

void CopySet2(TElListaJz& r, const TElListaSpecialJz& h) {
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
  r.ctrlLayer2 = h.ctrlLayer;
}

}  // namespace

void JoinHalfRooftopsX(TSpecialJxList& halves, TJxList& rooftops, NfyType& vDimx, NfyType& vNdimx,
                       TPortList& ports) {
  bool joined = true;
  while (joined) {
    joined = false;
    const int n = static_cast<int>(halves.size());
    for (int i = 0; i < n && !joined; ++i)
      for (int j = 0; j < n && !joined; ++j) {
        if (i == j) continue;
        TElListaSpecialJx& hi_ = *halves[static_cast<std::size_t>(i)];
        TElListaSpecialJx& hj = *halves[static_cast<std::size_t>(j)];
        double lo, hi;
        if (hi_.mDLayer != hj.mDLayer || hi_.halfLeft == hj.halfLeft ||
            !IsEqualRel(hi_.Supx, hj.Supx) ||
            !IntervalsOverlap(hi_.infz, hi_.supz, hj.infz, hj.supz, lo, hi))
          continue;
        const int li = hi_.halfLeft ? i : j;
        const int ri = hi_.halfLeft ? j : i;
        TElListaSpecialJx& L = *halves[static_cast<std::size_t>(li)];
        TElListaSpecialJx& R = *halves[static_cast<std::size_t>(ri)];
        const int level = LevelOfDLayer(L.mDLayer);
        auto roof = std::make_unique<TElListaJx>();
        roof->Infx = L.Infx;
        roof->Supx = L.Supx;
        roof->Sup2x = R.Sup2x;
        roof->l1x = L.l1x;
        roof->l2x = R.l2x;
        roof->mDLayer = L.mDLayer;
        CopySet1(*roof, L);
        CopySet2(*roof, R);
        const bool whole = std::fabs(lo - hi) / BoxDimX < 0.001;  // the upper z ends agree
        int absorbed = -1;
        if (whole) {
          roof->infz = L.infz;
          roof->supz = L.supz;
          roof->lz = L.lz;
        } else if (R.lz <= L.lz + 1e-9) {
          roof->infz = R.infz;
          roof->supz = R.supz;
          roof->lz = R.lz;
          L.infz = lo;
          L.supz = hi;
          L.lz = hi - lo;
          absorbed = ri;
        } else {
          roof->infz = L.infz;
          roof->supz = L.supz;
          roof->lz = L.lz;
          R.infz = lo;
          R.supz = hi;
          R.lz = hi - lo;
          absorbed = li;
        }
        roof->SQRTvolume = CellSqrtVolume((roof->l1x + roof->l2x) * roof->lz, roof->mDLayer);
        const int pos = std::min(LayerStartIndex(level, vNdimx), static_cast<int>(rooftops.size()));
        rooftops.insert(rooftops.begin() + pos, std::move(roof));
        ShiftPortCellIndices(ports, true, pos);
        AttachInternalPortH(pos, MeshedShapeList(), ports, *rooftops[static_cast<std::size_t>(pos)]);
        AddToLevel(vNdimx, level, 1);
        if (whole) {
          halves.erase(halves.begin() + std::max(i, j));
          halves.erase(halves.begin() + std::min(i, j));
          AddToLevel(vDimx, level, -1);
          RemovePortCellIndex(ports, true, std::min(i, j));
          RemovePortCellIndex(ports, true, std::max(i, j) - 1);
        } else {
          RemovePortCellIndex(ports, true, absorbed);
          halves.erase(halves.begin() + absorbed);
        }
        joined = true;
      }
  }
  for (std::size_t k = 0; k < halves.size();) {
    const TElListaSpecialJx& h = *halves[k];
    const bool atWall = IsEqualRel(h.Infx, 0) || IsEqualRel(h.Sup2x, BoxDimX);
    if (atWall || CellHasPort(static_cast<int>(k), ports, true)) {
      ++k;
      continue;
    }
    RemovePortCellIndex(ports, true, static_cast<int>(k));
    AddToLevel(vDimx, LevelOfDLayer(h.mDLayer), -1);
    halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

void JoinHalfRooftopsZ(TSpecialJzList& halves, TJzList& rooftops, NfyType& vDimz, NfyType& vNDimz,
                       TPortList& ports) {
  bool joined = true;
  while (joined) {
    joined = false;
    const int n = static_cast<int>(halves.size());
    for (int i = 0; i < n && !joined; ++i)
      for (int j = 0; j < n && !joined; ++j) {
        if (i == j) continue;
        TElListaSpecialJz& hi_ = *halves[static_cast<std::size_t>(i)];
        TElListaSpecialJz& hj = *halves[static_cast<std::size_t>(j)];
        double lo, hi;
        if (hi_.mDLayer != hj.mDLayer || hi_.halfTop == hj.halfTop ||
            !IsEqualRel(hi_.supz, hj.supz) ||
            !IntervalsOverlap(hi_.Infx, hi_.Supx, hj.Infx, hj.Supx, lo, hi))
          continue;
        const int ti = hi_.halfTop ? i : j;
        const int bi = hi_.halfTop ? j : i;
        TElListaSpecialJz& T = *halves[static_cast<std::size_t>(ti)];
        TElListaSpecialJz& B = *halves[static_cast<std::size_t>(bi)];
        const int level = LevelOfDLayer(T.mDLayer);
        auto roof = std::make_unique<TElListaJz>();
        roof->infz = T.infz;
        roof->supz = T.supz;
        roof->Sup2z = B.Sup2z;
        roof->l1z = T.l1z;
        roof->l2z = B.l2z;
        roof->mDLayer = T.mDLayer;
        CopySet1(*roof, T);
        CopySet2(*roof, B);
        const bool whole = std::fabs(lo - hi) / BoxDimZ < 0.001;  // the right x ends agree
        int absorbed = -1;
        if (whole) {
          roof->Infx = T.Infx;
          roof->Supx = T.Supx;
          roof->lx = T.lx;
        } else if (B.lx <= T.lx + 1e-9) {
          roof->Infx = B.Infx;
          roof->Supx = B.Supx;
          roof->lx = B.lx;
          T.Infx = lo;
          T.Supx = hi;
          T.lx = hi - lo;
          absorbed = bi;
        } else {
          roof->Infx = T.Infx;
          roof->Supx = T.Supx;
          roof->lx = T.lx;
          B.Infx = lo;
          B.Supx = hi;
          B.lx = hi - lo;
          absorbed = ti;
        }
        roof->SQRTvolume = CellSqrtVolume((roof->l1z + roof->l2z) * roof->lx, roof->mDLayer);
        const int pos = std::min(LayerStartIndex(level, vNDimz), static_cast<int>(rooftops.size()));
        rooftops.insert(rooftops.begin() + pos, std::move(roof));
        ShiftPortCellIndices(ports, false, pos);
        AttachInternalPortV(pos, MeshedShapeList(), ports, *rooftops[static_cast<std::size_t>(pos)]);
        AddToLevel(vNDimz, level, 1);
        if (whole) {
          halves.erase(halves.begin() + std::max(i, j));
          halves.erase(halves.begin() + std::min(i, j));
          AddToLevel(vDimz, level, -1);
          RemovePortCellIndex(ports, false, std::min(i, j));
          RemovePortCellIndex(ports, false, std::max(i, j) - 1);
        } else {
          RemovePortCellIndex(ports, false, absorbed);
          halves.erase(halves.begin() + absorbed);
        }
        joined = true;
      }
  }
  for (std::size_t k = 0; k < halves.size();) {
    const TElListaSpecialJz& h = *halves[k];
    const bool atWall = IsEqualRel(h.infz, 0) || IsEqualRel(h.Sup2z, BoxDimZ);
    if (atWall || CellHasPort(static_cast<int>(k), ports, false)) {
      ++k;
      continue;
    }
    RemovePortCellIndex(ports, false, static_cast<int>(k));
    AddToLevel(vDimz, LevelOfDLayer(h.mDLayer), -1);
    halves.erase(halves.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

}  // namespace quelmar
