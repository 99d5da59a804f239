/*
 * Lays x rooftops, vertical cells and z rooftops on the grid of one shape's mesh lines.
 * MakeGridCells picks the kinds by level and runs one Stage, which marks a polygon's inside cells,
 * draws, then fills the caller's lists. One rooftop routine serves both directions: XGrid and
 * ZGrid tell it which coordinates, lists, walls and ports to use. Ports store positions in those
 * lists, so a cell must be appended before it is linked. Suggested mode counts go through
 * per-thread pointers that a TSuggestedModesScope sets and restores.
 */
#include "layout/mesh_grid_cells.h"

#include <algorithm>
#include <memory>

#include "layout/cell_material.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_drawing.h"
#include "layout/rooftop_family.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/message_log.h"

namespace quelmar {

std::vector<char> GridCellsInside(const TMyShape& shape, const TMeshLines& lines, int m, int n) {
  if (m < 1 || n < 1) return {};
  // The cells' middles, tested column by column rather than each against every edge.
  std::vector<double> xs(static_cast<std::size_t>(m)), zs(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < xs.size(); ++i)
    xs[i] = (lines.x[i] + lines.x[i + 1]) / 2;
  for (std::size_t j = 0; j < zs.size(); ++j)
    zs[j] = (lines.z[j] + lines.z[j + 1]) / 2;
  return GridStrictlyInPolygon(xs, zs, shape.RPoints.data(), static_cast<int>(shape.RPoints.size()));
}

TEdgePort* PortAt(TPortList& ports, int index) {
  if (index < 0 || index >= static_cast<int>(ports.size())) return nullptr;
  return ports[static_cast<std::size_t>(index)].get();
}

// With a uniform mesh, a 5 mm wide shape in a 10 mm box with numCellx = 300 counts 5 * 300 / 10 =
// 150 cells and raises the question; exactly 100 does not. The pen stays red when the user goes
// on.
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
// The open TSuggestedModesScope's counts; null outside any.
struct TModeTarget {
  int* x = nullptr;
  int* z = nullptr;
};
// Per thread, so meshing on one thread cannot raise the counts of a scope open on another.
thread_local TModeTarget modeTarget;

} // namespace

// Keeps the enclosing scope's pointers for the destructor to put back, so scopes must close in
// reverse order on the thread that opened them, and x and z must outlive the scope. The counts are
// not reset: they rise from the caller's values.
TSuggestedModesScope::TSuggestedModesScope(int& x, int& z) : outerX_(modeTarget.x), outerZ_(modeTarget.z) {
  modeTarget = {&x, &z};
}

TSuggestedModesScope::~TSuggestedModesScope() {
  modeTarget = {outerX_, outerZ_};
}

namespace {

// Each call overwrites the port's kind, direction and level, so the last cell linked decides them.
// cellIndex is a position in the list that goes with the kind: half rooftops for kEdge, rooftops
// for kInternal, vertical cells for kVia.
void LinkPort(TEdgePort* port, int cellIndex, TKindPort kind, bool horizontal, bool orientation, int level) {
  if (port == nullptr) return;
  port->ListaIndici.push_back(cellIndex);
  port->kind = kind;
  port->Horizontal = horizontal;
  port->Orientation = orientation;
  port->Layer = level;
}

// A 10 mm box and a 0.3 mm cell ask for round(33.3) = 33 modes; a larger count already held stays.
// The length test also prevents a division by zero.
void RaiseSuggested(int* modes, double box, double len) {
  if (modes != nullptr && len > 0) *modes = std::max(*modes, RoundHalfEven(box / len));
}

int IndexInShapeList(const TMyShape& shape) {
  const TShapeList& shapes = MeshedShapeList();
  // The driver meshes the shapes in list order: the one after the last found comes first.
  thread_local std::size_t next = 0;
  // Tries the expected shape, then the one found last, for a repeated call. With next = 0, next -
  // 1 wraps to the largest size_t and the bounds test drops it.
  for (const std::size_t i : {next, next - 1})
    if (i < shapes.size() && shapes[i].get() == &shape) {
      next = i + 1;
      return static_cast<int>(i);
    }
  // Full search when the guess fails, as when a new run starts again at the list's beginning.
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].get() == &shape) {
      next = i + 1;
      return static_cast<int>(i);
    }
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

// Cells with one material set take this template; for rooftops, which carry two sets, the plain
// overloads below win over it. The clearing must come after SetCellMaterial, which could otherwise
// fill the fields again.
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

// What the grid stage needs of each family beyond the coordinates: its lists and counts in the
// targets, the box and mode count along and across the current, the far wall's magnetic flag, the
// contact test on a cell edge across the current, the shape's ports at the far and near ends and
// its internal port, and the no-mesh warning.
struct XGrid : XRooftopFamily {
  static TJxList& List(TGridCellTargets& t) { return t.JxList; }
  static TSpecialJxList& HalfList(TGridCellTargets& t) { return t.SpecialJxList; }
  static NfyType& Dim(TGridCellTargets& t) { return t.VDimx; }
  static NfyType& NDim(TGridCellTargets& t) { return t.VNdimx; }
  static bool Exists(const TGridCellTargets& t, double x1, double z1, double x2, double z2, int dLayer) {
    return JxCellExists(t.JxList, x1, z1, x2, z2, dLayer);
  }
  static double AlongBox(const TGridCellTargets& t) { return t.BoxX; }
  static double CrossBox(const TGridCellTargets& t) { return t.BoxZ; }
  static int* AlongModes() { return modeTarget.x; }
  static int* CrossModes() { return modeTarget.z; }
  // A standard along x ends in a conductor at its far end, whatever the box's wall.
  static bool FarWallPMC(const TGridCellTargets& t) { return RightWallPMC && !(t.Standard && t.AlongX); }
  // An x rooftop's edge across its current runs along z, from a to b at x = c, hence the z test.
  static bool InsideContact(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                            const TShapeList& shapes) {
    return CellInsideContactZ(a, b, c, shape, contacts, shapes);
  }
  static int FarPort(const TMyShape& s) { return s.PortR; }
  static int NearPort(const TMyShape& s) { return s.PortL; }
  static int InternalPort(const TMyShape& s) { return s.InternalPortH; }
  static double ShapePos(const TMyShape& s) { return s.Posx; }
  static double ShapeDim(const TMyShape& s) { return s.Dimx; }
  static const char* NoMeshText(const TGridCellRules&) { return NoMeshJxText; }
};

struct ZGrid : ZRooftopFamily {
  static TJzList& List(TGridCellTargets& t) { return t.JzList; }
  static TSpecialJzList& HalfList(TGridCellTargets& t) { return t.SpecialJzList; }
  static NfyType& Dim(TGridCellTargets& t) { return t.VDimz; }
  static NfyType& NDim(TGridCellTargets& t) { return t.VNDimz; }
  static bool Exists(const TGridCellTargets& t, double x1, double z1, double x2, double z2, int dLayer) {
    return JzCellExists(t.JzList, x1, z1, x2, z2, dLayer);
  }
  static double AlongBox(const TGridCellTargets& t) { return t.BoxZ; }
  static double CrossBox(const TGridCellTargets& t) { return t.BoxX; }
  static int* AlongModes() { return modeTarget.z; }
  static int* CrossModes() { return modeTarget.x; }
  static bool FarWallPMC(const TGridCellTargets& t) { return LowerWallPMC && !(t.Standard && !t.AlongX); }
  static bool InsideContact(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                            const TShapeList& shapes) {
    return CellInsideContactX(a, b, c, shape, contacts, shapes);
  }
  static int FarPort(const TMyShape& s) { return s.PortB; }
  static int NearPort(const TMyShape& s) { return s.PortT; }
  static int InternalPort(const TMyShape& s) { return s.InternalPortV; }
  static double ShapePos(const TMyShape& s) { return s.Posy; }
  static double ShapeDim(const TMyShape& s) { return s.Dimz; }
  static const char* NoMeshText(const TGridCellRules& rules) {
    return rules.NoMeshJzText ? rules.NoMeshJzText : NoMeshJzText;
  }
};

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
  // A rectangle leaves `inside` empty, so the rule must be tested before the array is read.
  bool Inside(int i, int j) const {
    return !rules.StaircaseInside ||
           inside[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] !=
               0;
  }

  void ComputeInside() {
    if (rules.StaircaseInside) inside = GridCellsInside(shape, lines, m, n);
  }

  // What the editor's picture shows of this shape's mesh: the lines of a rectangle across it,
  // the inside grid cells of a polygon; a cell too small for the box gets a red outline (a
  // rectangle's only while the mesh warnings are on).
  void Draw() const {
    if (t.Standard) return;
    if (!rules.StaircaseInside) {
      for (int i = 1; i < m; ++i)
        DrawMeshLineX(shape, X(i), rules.Pen);
      for (int j = 1; j < n; ++j)
        DrawMeshLineZ(shape, Z(j), rules.Pen);
    }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) {
        if (!Inside(i, j)) continue;
        const double lx = X(i + 1) - X(i), lz = Z(j + 1) - Z(j);
        const bool outlined = !(rules.SmallCellOutlineFollowsWarnings && DisableMeshWarnings1Checked);
        // In a 10 mm box a 0.02 mm cell gives 500 and is outlined, while a 0.025 mm cell gives 400
        // and is not. Zero lengths are kept out of the division.
        const bool tooSmall = outlined && ((lx > 0 && RoundHalfEven(t.BoxX / lx) > 400) ||
                                           (lz > 0 && RoundHalfEven(t.BoxZ / lz) > 400));
        if (tooSmall)
          DrawMeshCell(X(i), X(i + 1), Z(j), Z(j + 1), clRed);
        else if (rules.StaircaseInside)
          DrawMeshCell(X(i), X(i + 1), Z(j), Z(j + 1), rules.Pen);
      }
  }

  // MeshWarningShown is only read here; MakeGridCells sets it after both directions, so one shape
  // can report both Jx and Jz. Setting it here would silence the second text.
  void NoMeshWarning(const char* text) {
    noMesh = true;
    if (!MeshWarningShown) {
      LogAddOnce(text);
      if (MeshHelpPending) OpenHelpTopic(2500);
    }
    warned = true;
  }

  // Governs junction halves only; the callers test the box walls separately. RowEnds admits just
  // the first rooftop position of a row for near halves and the last for far ones.
  bool JunctionAllowed(bool atRowEnd) const {
    return rules.Junction == TJunctionHalves::Anywhere ||
           (rules.Junction == TJunctionHalves::RowEnds && atRowEnd);
  }

  // Rooftops of one family, row by row (z outer, x inner) as the lists are numbered: each spans two
  // grid cells along its current and one across, and gets a half at a far or near wall or
  // junction.
  template <class F> void Rooftops() {
    using Half = typename F::Half;
    using Roof = typename F::Roof;
    // x rooftops step in i, z rooftops in j. The loops stop one short along the current because
    // each rooftop needs the next cell too: 4 by 2 cells give 3 * 2 = 6 x rooftops.
    constexpr bool dir = F::kHorizontal;
    constexpr int di = dir ? 1 : 0; // the grid step along the current
    constexpr int dj = dir ? 0 : 1;
    const int alongCount = dir ? m : n;
    bool made = false;
    const int dLayer = shape.DLayer;
    for (int j = 0; j <= n - 1 - dj; ++j)
      for (int i = 0; i <= m - 1 - di; ++i) {
        if (!Inside(i, j) || !Inside(i + di, j + dj)) continue;
        // Compares the whole outline, hence two lines along the current and one across; a match
        // skips the halves and port links as well.
        if (rules.TestRooftops && F::Exists(t, X(i), Z(j), X(i + 1 + di), Z(j + 1 + dj), dLayer)) continue;
        const int along = dir ? i : j;
        auto at = [&](int k) { return dir ? X(i + k) : Z(j + k); };     // along the current
        auto across = [&](int k) { return dir ? Z(j + k) : X(i + k); }; // across it
        auto r = std::make_unique<Roof>();
        // Sup is the line the two cells share: lines at 2, 3 and 5 mm give L1 = 1 and L2 = 2.
        F::Inf(*r) = at(0);
        F::Sup(*r) = at(1);
        F::Sup2(*r) = at(2);
        F::L1(*r) = F::Sup(*r) - F::Inf(*r);
        F::L2(*r) = F::Sup2(*r) - F::Sup(*r);
        F::CrossInf(*r) = across(0);
        F::CrossSup(*r) = across(1);
        F::CrossLen(*r) = F::CrossSup(*r) - F::CrossInf(*r);
        r->SQRTvolume = CellSqrtVolume((F::L1(*r) + F::L2(*r)) * F::CrossLen(*r), dLayer);
        Material(*r, shape, rules.FullMaterial);
        // In a split 2.5D project the odd levels have no vertical cells to report these lengths,
        // so the rooftops do it.
        if (rules.RooftopModes && Mode25D) {
          RaiseSuggested(F::AlongModes(), F::AlongBox(t), F::L1(*r));
          RaiseSuggested(F::AlongModes(), F::AlongBox(t), F::L2(*r));
          RaiseSuggested(F::CrossModes(), F::CrossBox(t), F::CrossLen(*r));
        }
        // Refers to the rooftop, not to the pointer, so it stays valid after the move into the
        // list.
        const Roof& roof = *r;
        F::List(t).push_back(std::move(r));
        const int index = static_cast<int>(F::List(t).size()) - 1;
        // Dim counts rooftops and halves together, NDim rooftops only, so the halves below raise
        // just Dim.
        AddToLevel(F::Dim(t), level, 1);
        AddToLevel(F::NDim(t), level, 1);
        made = true;
        bool farMade = false;
        // A far half needs the box's far wall, unless that counts as magnetic, or an edge inside a
        // touching shape. A row's last rooftop starts two cells before its end: with 5 cells, at
        // position 3.
        if ((OnHighWall(F::Sup2(roof), F::AlongBox(t)) && !(rules.WallPMC && F::FarWallPMC(t))) ||
            (JunctionAllowed(along == alongCount - 2) &&
             F::InsideContact(F::CrossInf(roof), F::CrossSup(roof), F::Sup2(roof), shape, Mine(),
                              MeshedShapeList()))) {
          auto h = std::make_unique<Half>();
          // The far half keeps the rooftop's second cell: lines at 2, 3 and 5 mm give Inf 3, Sup
          // 5, Sup2 5, L1 2 and L2 0.
          F::Inf(*h) = F::Sup(roof);
          F::Sup(*h) = F::Sup2(roof);
          F::Sup2(*h) = rules.LegacyHalves ? 0.0 : F::Sup2(roof);
          F::L1(*h) = F::L2(roof);
          F::L2(*h) = 0;
          F::CrossInf(*h) = F::CrossInf(roof);
          F::CrossSup(*h) = F::CrossSup(roof);
          F::CrossLen(*h) = F::CrossLen(roof);
          F::KeepsFirstCell(*h) = true;
          h->SQRTvolume = CellSqrtVolume((F::L1(*h) + F::L2(*h)) * F::CrossLen(*h), dLayer);
          Material(*h, shape, rules.FullMaterial);
          F::HalfList(t).push_back(std::move(h));
          AddToLevel(F::Dim(t), level, 1);
          LinkPort(PortAt(t.Ports, F::FarPort(shape)), static_cast<int>(F::HalfList(t).size()) - 1,
                   TKindPort::kEdge, dir, false, level);
          farMade = true;
        }
        // In a row of two cells the single rooftop can touch both ends; under OneHalfPerRooftop
        // the far half then wins.
        if (!(rules.OneHalfPerRooftop && farMade) &&
            (OnLowWall(F::Inf(roof), F::AlongBox(t)) ||
             (JunctionAllowed(along == 0) &&
              F::InsideContact(F::CrossInf(roof), F::CrossSup(roof), F::Inf(roof), shape, Mine(),
                               MeshedShapeList())))) {
          auto h = std::make_unique<Half>();
          // The near half keeps the first cell, with Inf and Sup both on the outer edge: lines at
          // 2, 3 and 5 mm give Inf 2, Sup 2, Sup2 3, L1 0 and L2 1.
          F::Inf(*h) = rules.LegacyHalves ? 0.0 : F::Inf(roof);
          F::Sup(*h) = F::Inf(roof);
          F::Sup2(*h) = F::Sup(roof);
          F::L1(*h) = 0;
          F::L2(*h) = F::L1(roof);
          F::CrossInf(*h) = F::CrossInf(roof);
          F::CrossSup(*h) = F::CrossSup(roof);
          F::CrossLen(*h) = F::CrossLen(roof);
          F::KeepsFirstCell(*h) = false;
          h->SQRTvolume = CellSqrtVolume((F::L1(*h) + F::L2(*h)) * F::CrossLen(*h), dLayer);
          Material(*h, shape, rules.FullMaterial);
          F::HalfList(t).push_back(std::move(h));
          AddToLevel(F::Dim(t), level, 1);
          LinkPort(PortAt(t.Ports, F::NearPort(shape)), static_cast<int>(F::HalfList(t).size()) - 1,
                   TKindPort::kEdge, dir, true, level);
        }
        // Links the rooftops centred on half the standard's length, 5 mm for 10 mm. The shape's
        // position is not added, so this relies on a standard that starts at 0 and has a mesh line
        // at its middle.
        if (t.Standard && t.PlanePortIndex >= 0 && t.AlongX == dir &&
            IsEqualRel(F::Sup(roof), F::ShapeDim(shape) / 2))
          LinkPort(PortAt(t.PlanePorts, t.PlanePortIndex), index, TKindPort::kInternal, dir, false, level);
        // Takes the rooftops centred on the port's line: a shape at 4 mm with PosInHostCond 1.5 mm
        // matches Sup = 5.5 mm. Only indices are added here; the port's kind and direction stay as
        // they were.
        if (rules.InternalPorts)
          if (TEdgePort* ip = PortAt(t.Ports, F::InternalPort(shape));
              ip && IsEqualRel(F::Sup(roof), F::ShapePos(shape) + ip->PosInHostCond))
            ip->ListaIndici.push_back(index);
      }
    // Reached with a single cell along the current or no inside pair, but also when the list
    // already held each possible rooftop.
    if (!made) NoMeshWarning(F::NoMeshText(rules));
  }

  void VerticalCells() {
    const int dLayer = shape.DLayer;
    // Looked up once for all cells; a shape outside the meshed list stores -1.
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
        RaiseSuggested(modeTarget.x, t.BoxX, c->lx);
        RaiseSuggested(modeTarget.z, t.BoxZ, c->lz);
        t.JyList.push_back(std::move(c));
        AddToLevel(t.VDimY, level, 1);
        LinkPort(PortAt(t.Ports, shape.ViaPort), static_cast<int>(t.JyList.size()) - 1, TKindPort::kVia, true,
                 true, level);
      }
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
  // A copy, so the caller's lines keep their values while the cells and wall tests use the snapped
  // ones.
  TMeshLines onWalls = lines;
  SnapOntoWalls(onWalls.x, m, t.BoxX);
  SnapOntoWalls(onWalls.z, n, t.BoxZ);
  Stage s{shape, rules, t, onWalls, m, n, level};
  // Must come first: for a polygon, Draw and the cell loops index the array it fills.
  s.ComputeInside();
  s.Draw();
  if (planar) s.Rooftops<XGrid>();
  if (vertical) s.VerticalCells();
  if (planar) s.Rooftops<ZGrid>();
  // The pen turns red even when an earlier shape's warning kept this one's text out of the log. A
  // level with vertical cells only never gets here with noMesh set, since no rooftop pass runs.
  if (s.noMesh && !DisableMeshWarnings1Checked) shape.Pen().Color = clRed;
  if (s.warned) MeshWarningShown = true;
}

} // namespace quelmar
