#include "layout/mesh_grid_cells.h"

#include <algorithm>
#include <memory>

#include "layout/cell_material.h"
#include "layout/layout_services.h"
#include "layout/mesh_cleanup.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

const char* const NoMeshJxText =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
const char* const NoMeshJzText =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";

TEdgePort* PortAt(TPortList& ports, int index) {
  if (index < 0 || index >= static_cast<int>(ports.size())) return nullptr;
  return ports[static_cast<std::size_t>(index)].get();
}

bool TooManyCellsAbort(TMyShape& shape, double boxX, double boxZ, const char* text) {
  if (DisableMeshWarnings1Checked) return false;
  const bool tooMany =
      shape.UniformMesh
          // numCell* are cells across the box: count those across the shape
          ? (shape.Dimx * shape.numCellx / boxX > 100 || shape.Dimz * shape.numCellz / boxZ > 100)
          : (shape.Dimx / shape.FracLambdax > 100 || shape.Dimz / shape.FracLambdaz > 100);
  if (!tooMany) return false;
  shape.Pen().Color = clRed;
  if (!AskAbortTooManyCells(text)) return false;
  AbortRequested = true;
  return true;
}

namespace {

void LinkPort(TEdgePort* port, int cellIndex, TKindPort kind, bool horizontal, bool orientation, int level) {
  if (port == nullptr) return;
  port->ListaIndici.push_back(cellIndex);
  port->kind = kind;
  port->Horizontal = horizontal;
  port->Orientation = orientation;
  port->Layer = level;
}

void RaiseSuggested(int& modes, double box, double len) {
  if (len > 0) modes = std::max(modes, RoundHalfEven(box / len));
}

int IndexInShapeList(const TMyShape& shape) {
  const TShapeList& shapes = MeshedShapeList();
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].get() == &shape) return static_cast<int>(i);
  return -1;
}

// Older generations copy the values but not the active flag, the expressions or the loss tangent.
template <typename Cell> void ClearLegacySet(Cell& c) {
  c.MActive = false;
  c.tand = 0;
  c.ResistivityExp.clear();
  c.epsrExp.clear();
  c.gmExp.clear();
  c.tauExp.clear();
  c.tandExp.clear();
}

template <typename Roof> void ClearLegacyRoof(Roof& c) {
  c.MActive1 = c.MActive2 = false;
  c.tand1 = c.tand2 = 0;
  for (std::string* s : {&c.ResistivityExp1, &c.epsrExp1, &c.gmExp1, &c.tauExp1, &c.tandExp1,
                         &c.ResistivityExp2, &c.epsrExp2, &c.gmExp2, &c.tauExp2, &c.tandExp2})
    s->clear();
}

template <typename Cell> void Material(Cell& c, const TMyShape& s, bool full) {
  SetCellMaterial(c, s);
  if (!full) ClearLegacySet(c);
}
void Material(TElListaJx& c, const TMyShape& s, bool full) {
  SetCellMaterial(c, s);
  if (!full) ClearLegacyRoof(c);
}
void Material(TElListaJz& c, const TMyShape& s, bool full) {
  SetCellMaterial(c, s);
  if (!full) ClearLegacyRoof(c);
}

struct Stage {
  TMyShape& shape;
  const TGridCellRules& rules;
  TGridCellTargets& t;
  const TMeshLines& lines;
  int m, n, level;
  std::vector<char> inside{}; // grid cell (i, j) at i * n + j
  bool noMesh = false, warned = false;
  const TContactList empty{};

  double X(int i) const { return lines.x[static_cast<std::size_t>(i)]; }
  double Z(int j) const { return lines.z[static_cast<std::size_t>(j)]; }
  const TContactList& Mine() const { return t.Contacts ? *t.Contacts : empty; }
  bool Inside(int i, int j) const {
    return !rules.StaircaseInside || inside[static_cast<std::size_t>(i * n + j)] != 0;
  }

  void ComputeInside() {
    if (!rules.StaircaseInside || m < 1 || n < 1) return;
    inside.assign(static_cast<std::size_t>(m * n), 0);
    const int count = static_cast<int>(shape.RPoints.size());
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j)
        inside[static_cast<std::size_t>(i * n + j)] =
            PointStrictlyInPolygon((X(i) + X(i + 1)) / 2, (Z(j) + Z(j + 1)) / 2, shape.RPoints.data(), count);
  }

  void NoMeshWarning(const char* text) {
    noMesh = true;
    if (!MeshWarningShown) {
      LogAddOnce(text);
      if (MeshHelpPending) OpenHelpTopic(2500);
    }
    warned = true;
  }

  bool JunctionAllowed(bool atRowEnd) const {
    return rules.Junction == TJunctionHalves::Anywhere ||
           (rules.Junction == TJunctionHalves::RowEnds && atRowEnd);
  }

  void XRooftops() {
    bool made = false;
    const int dLayer = shape.DLayer;
    for (int j = 0; j <= n - 1; ++j)
      for (int i = 0; i <= m - 2; ++i) {
        if (!Inside(i, j) || !Inside(i + 1, j)) continue;
        if (rules.TestRooftops && JxCellExists(t.JxList, X(i), Z(j), X(i + 2), Z(j + 1), dLayer)) continue;
        auto r = std::make_unique<TElListaJx>();
        r->Infx = X(i);
        r->Supx = X(i + 1);
        r->Sup2x = X(i + 2);
        r->l1x = r->Supx - r->Infx;
        r->l2x = r->Sup2x - r->Supx;
        r->infz = Z(j);
        r->supz = Z(j + 1);
        r->lz = r->supz - r->infz;
        r->SQRTvolume = CellSqrtVolume((r->l1x + r->l2x) * r->lz, dLayer);
        Material(*r, shape, rules.FullMaterial);
        if (rules.RooftopModes && Mode25D) {
          RaiseSuggested(SuggestedModesX, t.BoxX, r->l1x);
          RaiseSuggested(SuggestedModesX, t.BoxX, r->l2x);
          RaiseSuggested(SuggestedModesZ, t.BoxZ, r->lz);
        }
        const TElListaJx& roof = *r;
        t.JxList.push_back(std::move(r));
        const int index = static_cast<int>(t.JxList.size()) - 1;
        AddToLevel(t.VDimx, level, 1);
        AddToLevel(t.VNdimx, level, 1);
        made = true;
        bool farMade = false;
        if ((IsEqualRel(roof.Sup2x, t.BoxX) && !(rules.WallPMC && RightWallPMC)) ||
            (JunctionAllowed(i == m - 2) &&
             CellInsideContactZ(roof.infz, roof.supz, roof.Sup2x, shape, Mine(), MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJx>();
          h->Infx = roof.Supx;
          h->Supx = roof.Sup2x;
          h->Sup2x = rules.LegacyHalves ? 0.0 : roof.Sup2x;
          h->l1x = roof.l2x;
          h->l2x = 0;
          h->infz = roof.infz;
          h->supz = roof.supz;
          h->lz = roof.lz;
          h->halfLeft = true;
          h->SQRTvolume = CellSqrtVolume((h->l1x + h->l2x) * h->lz, dLayer);
          Material(*h, shape, rules.FullMaterial);
          t.SpecialJxList.push_back(std::move(h));
          AddToLevel(t.VDimx, level, 1);
          LinkPort(PortAt(t.Ports, shape.PortR), static_cast<int>(t.SpecialJxList.size()) - 1,
                   TKindPort::kEdge, true, false, level);
          farMade = true;
        }
        if (!(rules.OneHalfPerRooftop && farMade) &&
            (IsEqualRel(roof.Infx, 0) ||
             (JunctionAllowed(i == 0) &&
              CellInsideContactZ(roof.infz, roof.supz, roof.Infx, shape, Mine(), MeshedShapeList())))) {
          auto h = std::make_unique<TElListaSpecialJx>();
          h->Infx = rules.LegacyHalves ? 0.0 : roof.Infx;
          h->Supx = roof.Infx;
          h->Sup2x = roof.Supx;
          h->l1x = 0;
          h->l2x = roof.l1x;
          h->infz = roof.infz;
          h->supz = roof.supz;
          h->lz = roof.lz;
          h->halfLeft = false;
          h->SQRTvolume = CellSqrtVolume((h->l1x + h->l2x) * h->lz, dLayer);
          Material(*h, shape, rules.FullMaterial);
          t.SpecialJxList.push_back(std::move(h));
          AddToLevel(t.VDimx, level, 1);
          LinkPort(PortAt(t.Ports, shape.PortL), static_cast<int>(t.SpecialJxList.size()) - 1,
                   TKindPort::kEdge, true, true, level);
        }
        if (t.Standard && t.PlanePortIndex >= 0 && t.AlongX && IsEqualRel(roof.Supx, shape.Dimx / 2))
          LinkPort(PortAt(t.PlanePorts, t.PlanePortIndex), index, TKindPort::kInternal, true, false, level);
        if (rules.InternalPorts)
          if (TEdgePort* ip = PortAt(t.Ports, shape.InternalPortH);
              ip && IsEqualRel(roof.Supx, shape.Posx + ip->PosInHostCond))
            ip->ListaIndici.push_back(index);
      }
    if (!made) NoMeshWarning(NoMeshJxText);
  }

  void VerticalCells() {
    const int dLayer = shape.DLayer;
    const int fromShape = IndexInShapeList(shape);
    for (int j = 0; j <= n - 1; ++j)
      for (int i = 0; i <= m - 1; ++i) {
        if (!Inside(i, j)) continue;
        if (rules.TestVerticals && JyCellExists(t.JyList, X(i), Z(j), X(i + 1), Z(j + 1), dLayer)) continue;
        auto c = std::make_unique<TElListaJy>();
        c->FromWhichShape = fromShape;
        c->Infx = X(i);
        c->Supx = X(i + 1);
        c->lx = c->Supx - c->Infx;
        c->infz = Z(j);
        c->supz = Z(j + 1);
        c->lz = c->supz - c->infz;
        c->SQRTvolume = CellSqrtVolume(c->lx * c->lz, dLayer);
        Material(*c, shape, rules.FullMaterial);
        RaiseSuggested(SuggestedModesX, t.BoxX, c->lx);
        RaiseSuggested(SuggestedModesZ, t.BoxZ, c->lz);
        t.JyList.push_back(std::move(c));
        AddToLevel(t.VDimY, level, 1);
        LinkPort(PortAt(t.Ports, shape.ViaPort), static_cast<int>(t.JyList.size()) - 1, TKindPort::kVia, true,
                 true, level);
      }
  }

  void ZRooftops() {
    bool made = false;
    const int dLayer = shape.DLayer;
    for (int j = 0; j <= n - 2; ++j)
      for (int i = 0; i <= m - 1; ++i) {
        if (!Inside(i, j) || !Inside(i, j + 1)) continue;
        if (rules.TestRooftops && JzCellExists(t.JzList, X(i), Z(j), X(i + 1), Z(j + 2), dLayer)) continue;
        auto r = std::make_unique<TElListaJz>();
        r->Infx = X(i);
        r->Supx = X(i + 1);
        r->lx = r->Supx - r->Infx;
        r->infz = Z(j);
        r->supz = Z(j + 1);
        r->Sup2z = Z(j + 2);
        r->l1z = r->supz - r->infz;
        r->l2z = r->Sup2z - r->supz;
        r->SQRTvolume = CellSqrtVolume((r->l1z + r->l2z) * r->lx, dLayer);
        Material(*r, shape, rules.FullMaterial);
        if (rules.RooftopModes && Mode25D) {
          RaiseSuggested(SuggestedModesZ, t.BoxZ, r->l1z);
          RaiseSuggested(SuggestedModesZ, t.BoxZ, r->l2z);
          RaiseSuggested(SuggestedModesX, t.BoxX, r->lx);
        }
        const TElListaJz& roof = *r;
        t.JzList.push_back(std::move(r));
        const int index = static_cast<int>(t.JzList.size()) - 1;
        AddToLevel(t.VDimz, level, 1);
        AddToLevel(t.VNDimz, level, 1);
        made = true;
        bool farMade = false;
        if ((IsEqualRel(roof.Sup2z, t.BoxZ) && !(rules.WallPMC && LowerWallPMC)) ||
            (JunctionAllowed(j == n - 2) &&
             CellInsideContactX(roof.Infx, roof.Supx, roof.Sup2z, shape, Mine(), MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJz>();
          h->infz = roof.supz;
          h->supz = roof.Sup2z;
          h->Sup2z = rules.LegacyHalves ? 0.0 : roof.Sup2z;
          h->l1z = roof.l2z;
          h->l2z = 0;
          h->Infx = roof.Infx;
          h->Supx = roof.Supx;
          h->lx = roof.lx;
          h->halfTop = true;
          h->SQRTvolume = CellSqrtVolume((h->l1z + h->l2z) * h->lx, dLayer);
          Material(*h, shape, rules.FullMaterial);
          t.SpecialJzList.push_back(std::move(h));
          AddToLevel(t.VDimz, level, 1);
          LinkPort(PortAt(t.Ports, shape.PortB), static_cast<int>(t.SpecialJzList.size()) - 1,
                   TKindPort::kEdge, false, false, level);
          farMade = true;
        }
        if (!(rules.OneHalfPerRooftop && farMade) &&
            (IsEqualRel(roof.infz, 0) ||
             (JunctionAllowed(j == 0) &&
              CellInsideContactX(roof.Infx, roof.Supx, roof.infz, shape, Mine(), MeshedShapeList())))) {
          auto h = std::make_unique<TElListaSpecialJz>();
          h->infz = rules.LegacyHalves ? 0.0 : roof.infz;
          h->supz = roof.infz;
          h->Sup2z = roof.supz;
          h->l1z = 0;
          h->l2z = roof.l1z;
          h->Infx = roof.Infx;
          h->Supx = roof.Supx;
          h->lx = roof.lx;
          h->halfTop = false;
          h->SQRTvolume = CellSqrtVolume((h->l1z + h->l2z) * h->lx, dLayer);
          Material(*h, shape, rules.FullMaterial);
          t.SpecialJzList.push_back(std::move(h));
          AddToLevel(t.VDimz, level, 1);
          LinkPort(PortAt(t.Ports, shape.PortT), static_cast<int>(t.SpecialJzList.size()) - 1,
                   TKindPort::kEdge, false, true, level);
        }
        if (t.Standard && t.PlanePortIndex >= 0 && !t.AlongX && IsEqualRel(roof.supz, shape.Dimz / 2))
          LinkPort(PortAt(t.PlanePorts, t.PlanePortIndex), index, TKindPort::kInternal, false, false, level);
        if (rules.InternalPorts)
          if (TEdgePort* ip = PortAt(t.Ports, shape.InternalPortV);
              ip && IsEqualRel(roof.supz, shape.Posy + ip->PosInHostCond))
            ip->ListaIndici.push_back(index);
      }
    if (!made) NoMeshWarning(rules.NoMeshJzText ? rules.NoMeshJzText : NoMeshJzText);
  }
};

} // namespace

void MakeGridCells(TMyShape& shape, const TMeshLines& lines, int m, int n, const TGridCellRules& rules,
                   TGridCellTargets& t) {
  const int level = LevelOfDLayer(shape.DLayer);
  if (!LevelInRange(level)) return; // an interface outside the stack has no counts to raise
  const bool split = rules.Mode25DLevels && Mode25D;
  const bool planar = !split || level % 2 == 1;
  const bool vertical = !split || level % 2 == 0;
  Stage s{shape, rules, t, lines, m, n, level};
  s.ComputeInside();
  if (planar) s.XRooftops();
  if (vertical) s.VerticalCells();
  if (planar) s.ZRooftops();
  if (s.noMesh && !DisableMeshWarnings1Checked) shape.Pen().Color = clRed;
  if (s.warned) MeshWarningShown = true;
}

} // namespace quelmar
