#include "layout/mesh_rectangle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "layout/cell_material.h"
#include "layout/layout_services.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_lines.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

const char* const TooManyCellsText =
    "The highlighted conductor seems to contain too many mesh cells; mesh procedure may take a "
    "while However it is possible that this high number is a consequence of an error when drawing "
    "the structure. Such a condition  occurs if you have a very large structure with respect to "
    "the wavelength [e.g. you may have selected wrong units either when specifying the box size, "
    "or when setting the upper frequency of analysis] or simply you have manually selected very "
    "small mesh cells in the Mesh Options. Verify the size of cells in the \"Mesh Options\" window. "
    "If anything is correct you can avoid this warning be displayed by selecting Action/Disable "
    "Mesh Warnings";

namespace {

const char* const NoMeshJx =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
const char* const NoMeshJz =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";

// Everything the line placement needs of one direction.
struct AxisSetup {
  bool isX;
  double pos, dim;             // [m] the conductor's start and extent along the axis
  double borderLo, borderHi;   // [m] its own edges
  double fracLambda;           // [m] target cell length
  double borderRatio;
  bool drawBorder;
  double box;                  // [m]
  double nearPlane;            // [m] plane distance from the near wall (left / top)
  double farPlane;             // [m] plane distance from the far wall (right / bottom)
  int internalPort;            // index of the internal port feeding along this axis
  bool middle;                 // a standard's middle line along this axis
  int portNear, portFar;       // edge ports at the near and far ends
  const char* nearName;        // "Left" / "Top"
  const char* farName;         // "Right" / "Bottom"
  const char* axisName;        // "x" / "z"
};

TEdgePort* PortAt(TPortList& ports, int index) {
  if (index < 0 || index >= static_cast<int>(ports.size())) return nullptr;
  return ports[static_cast<std::size_t>(index)].get();
}

void LinkPort(TEdgePort* port, int cellIndex, TKindPort kind, bool horizontal, bool orientation,
              int level) {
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

// Steps 4 to 6 (or their z twins): seed, plane, port, middle and edge lines, border lines,
// subdivision; each stage ends with the sort that merges close lines.
void PlaceLines(const AxisSetup& a, const TMyShape& shape, const TContactList* contacts,
                TPortList& ports, bool standard, TMeshLines& lines, int& nx, int& nz, double gapX,
                double gapZ) {
  std::vector<double>& half = a.isX ? lines.x : lines.z;
  int& last = a.isX ? nx : nz;
  half.assign(1, a.pos);
  last = 0;
  if (contacts != nullptr)
    for (const auto& entry : *contacts)
      for (const TRealPoint& p : entry->Points)
        if (PointInPolygon(p.x, p.y, shape.RPoints.data(), static_cast<int>(shape.RPoints.size())))
          AddMeshLine(half, last, a.isX ? p.x : p.y);
  if (!standard && a.nearPlane > 1e-9 && a.nearPlane > a.pos && a.pos + a.dim > a.nearPlane)
    AddMeshLine(half, last, a.nearPlane);
  const double farPlane = a.box - a.farPlane;
  if (!standard && a.farPlane > 1e-9 && a.pos + a.dim > farPlane && farPlane > a.pos)
    AddMeshLine(half, last, farPlane);
  if (const TEdgePort* ip = PortAt(ports, a.internalPort); ip && a.dim >= ip->PosInHostCond)
    AddMeshLine(half, last, a.pos + ip->PosInHostCond);
  if (a.middle) AddMeshLine(half, last, a.dim / 2);
  AddMeshLine(half, last, a.pos + a.dim);
  SortMeshLines(lines, nx, nz, gapX, gapZ);

  if (a.drawBorder) {
    const double bw = a.box / a.borderRatio;
    const double w = a.borderHi - a.borderLo;
    const double halfW = w / 2;
    const double lim = std::min(bw, halfW);
    const double s = std::min(a.box / (1.1 * a.borderRatio), a.fracLambda);
    const int h = a.isX ? 0 : 1;
    const bool roomForTwo = w - 2 * bw + 1e-9 >= lim;
    const double lineL = roomForTwo ? a.borderLo + bw : a.borderLo + halfW;
    if (last == 1 || NearestMeshLine(lines, last, h, lineL) + 1e-9 >= s) AddMeshLine(half, last, lineL);
    const double lineR = roomForTwo ? a.borderHi - bw : a.borderLo + halfW;
    if (NearestMeshLine(lines, last, h, lineR) + 1e-9 >= s) AddMeshLine(half, last, lineR);
    SortMeshLines(lines, nx, nz, gapX, gapZ);
  }

  // Each interval becomes n - 1 cells of the target length and two equal end cells.
  const int last0 = last;
  const double fl = a.fracLambda;
  for (int k = 0; k < last0; ++k) {
    const double lo = half[static_cast<std::size_t>(k)];
    const double hi = half[static_cast<std::size_t>(k) + 1];
    const int n = std::max(0, static_cast<int>(std::trunc((hi - lo) / fl + 1e-9)));
    double prev = lo;
    for (int m = 1; m <= n - 1; ++m) {
      prev = lo + m * fl;
      AddMeshLine(half, last, prev);
    }
    if (n >= 1) AddMeshLine(half, last, (prev + hi) / 2);
  }
  SortMeshLines(lines, nx, nz, gapX, gapZ);
}

// Steps 7 and 9: at most one reference-plane message per opened project or plane entry.
void ReferencePlaneMessages(const AxisSetup& a, const std::vector<double>& half, int last,
                            int dLayer) {
  const std::string hintBorder = std::string("Hint: Try by raising the Border Mesh ratio ") +
                                 a.axisName + " and by checking \"Draw Border Ratio " + a.axisName +
                                 "\"";
  auto ruleOfThumb = [](const char* side) {
    return std::string(
               "Hint: as a rule of thumb [strictly valid for microstrips], in order to get reliable "
               "results the reference plane should be placed at a distance greater than the "
               "substrate thickness; check the ") +
           side + " Hand Side plane";
  };
  auto warning = [](const char* side) {
    return std::string("warning: the reference plane at the ") + side +
           " Hand Side should be placed after at least one mesh cell";
  };
  if (RefPlaneCheckPending && a.portNear >= 0 && a.nearPlane > 1e-9 && a.nearPlane > a.pos &&
      last >= 1) {
    if (half[1] >= a.nearPlane - 1e-9) {
      LogAdd(warning(a.nearName));
      LogAdd(hintBorder);
      RefPlaneCheckPending = false;
    } else if (GetLayerYAll(dLayer) >= a.nearPlane - 1e-9) {
      LogAdd(ruleOfThumb(a.nearName));
      RefPlaneCheckPending = false;
    }
  }
  const double p = a.box - a.farPlane;
  if (RefPlaneCheckPending && a.portFar >= 0 && a.farPlane > 1e-9 && a.pos + a.dim > p &&
      p > a.pos && last >= 1) {
    if (p + 1e-9 >= half[static_cast<std::size_t>(last) - 1]) {
      LogAdd(warning(a.farName));
      LogAdd(hintBorder);
      RefPlaneCheckPending = false;
    } else if (GetLayerYAll(dLayer) >= a.farPlane - 1e-9) {
      LogAdd(ruleOfThumb(a.farName));
      RefPlaneCheckPending = false;
    }
  }
}

int IndexInShapeList(const TMyShape& shape) {
  const TShapeList& shapes = MeshedShapeList();
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].get() == &shape) return static_cast<int>(i);
  return -1;
}

}  // namespace

void MeshRectangle(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                   TSpecialJxList& specialJxList, TSpecialJzList& specialJzList,
                   TContactLists& contacts, TPortList& ports, TPortList& planePorts,
                   NfyType& vDimx, NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx,
                   NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                   int shapeIndex, int planePortIndex) {
  // Plausibility of the mesh options.
  if (!DisableMeshWarnings1Checked) {
    const bool tooMany = shape.UniformMesh
                             // numCell* are cells across the box: count those across the shape
                             ? (shape.Dimx * shape.numCellx / boxX > 100 ||
                                shape.Dimz * shape.numCellz / boxZ > 100)
                             : (shape.Dimx / shape.FracLambdax > 100 ||
                                shape.Dimz / shape.FracLambdaz > 100);
    if (tooMany) {
      shape.Pen().Color = clRed;
      if (AskAbortTooManyCells(TooManyCellsText)) {
        AbortRequested = true;
        return;
      }
    }
  }

  const TContactList* myContacts =
      (shapeIndex >= 0 && shapeIndex < static_cast<int>(contacts.size()))
          ? &contacts[static_cast<std::size_t>(shapeIndex)]
          : nullptr;
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  const AxisSetup ax{true,
                     shape.Posx,
                     shape.Dimx,
                     shape.BorderxL,
                     shape.BorderxR,
                     shape.FracLambdax,
                     shape.BorderRatiox,
                     shape.DrawBorderx == 1,
                     boxX,
                     DeEmbDistance[0],
                     DeEmbDistance[1],
                     shape.InternalPortH,
                     standard && alongX,
                     shape.PortL,
                     shape.PortR,
                     "Left",
                     "Right",
                     "x"};
  const AxisSetup az{false,
                     shape.Posy,
                     shape.Dimz,
                     shape.BorderyT,
                     shape.BorderyB,
                     shape.FracLambdaz,
                     shape.BorderRatioz,
                     shape.DrawBorderz == 1,
                     boxZ,
                     DeEmbDistance[2],
                     DeEmbDistance[3],
                     shape.InternalPortV,
                     standard && !alongX,
                     shape.PortT,
                     shape.PortB,
                     "Top",
                     "Bottom",
                     "z"};
  TMeshLines lines;
  lines.z.assign(1, shape.Posy);
  int m = 0, n = 0;  // last x and z line
  PlaceLines(ax, shape, myContacts, ports, standard, lines, m, n, gapX, gapZ);
  if (!standard) ReferencePlaneMessages(ax, lines.x, m, shape.DLayer);
  PlaceLines(az, shape, myContacts, ports, standard, lines, m, n, gapX, gapZ);
  if (!standard) ReferencePlaneMessages(az, lines.z, n, shape.DLayer);

  const int level = LevelOfDLayer(shape.DLayer);
  if (!LevelInRange(level)) return;  // an interface outside the stack has no counts to raise
  const bool planar = !Mode25D || level % 2 == 1;
  const bool vertical = !Mode25D || level % 2 == 0;
  const auto X = [&](int i) { return lines.x[static_cast<std::size_t>(i)]; };
  const auto Z = [&](int j) { return lines.z[static_cast<std::size_t>(j)]; };
  const int dLayer = shape.DLayer;
  bool noMesh = false, warned = false;

  auto noMeshWarning = [&](const char* text) {
    noMesh = true;
    if (!MeshWarningShown) {
      LogAddOnce(text);
      if (MeshHelpPending) OpenHelpTopic(2500);
    }
    warned = true;
  };

  // x rooftops with the half cells at walls and junctions.
  if (planar) {
    bool made = false;
    for (int j = 0; j <= n - 1; ++j)
      for (int i = 0; i <= m - 2; ++i) {
        if (JxCellExists(jxList, X(i), Z(j), X(i + 2), Z(j + 1), dLayer)) continue;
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
        SetCellMaterial(*r, shape);
        if (Mode25D) {
          RaiseSuggested(SuggestedModesX, boxX, r->l1x);
          RaiseSuggested(SuggestedModesX, boxX, r->l2x);
          RaiseSuggested(SuggestedModesZ, boxZ, r->lz);
        }
        const TElListaJx& roof = *r;
        jxList.push_back(std::move(r));
        const int index = static_cast<int>(jxList.size()) - 1;
        AddToLevel(vDimx, level, 1);
        AddToLevel(vNdimx, level, 1);
        made = true;
        const TContactList empty;
        const TContactList& mine = myContacts ? *myContacts : empty;
        if ((IsEqualRel(roof.Sup2x, boxX) && !RightWallPMC) ||
            (i == m - 2 && CellInsideContactZ(roof.infz, roof.supz, roof.Sup2x, shape, mine, MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJx>();
          h->Infx = roof.Supx;
          h->Supx = h->Sup2x = roof.Sup2x;
          h->l1x = roof.l2x;
          h->l2x = 0;
          h->infz = roof.infz;
          h->supz = roof.supz;
          h->lz = roof.lz;
          h->halfLeft = true;
          h->SQRTvolume = CellSqrtVolume((h->l1x + h->l2x) * h->lz, dLayer);
          SetCellMaterial(*h, shape);
          specialJxList.push_back(std::move(h));
          AddToLevel(vDimx, level, 1);
          LinkPort(PortAt(ports, shape.PortR), static_cast<int>(specialJxList.size()) - 1,
                   TKindPort::kEdge, true, false, level);
        }
        if (IsEqualRel(roof.Infx, 0) ||
            (i == 0 && CellInsideContactZ(roof.infz, roof.supz, roof.Infx, shape, mine, MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJx>();
          h->Infx = h->Supx = roof.Infx;
          h->Sup2x = roof.Supx;
          h->l1x = 0;
          h->l2x = roof.l1x;
          h->infz = roof.infz;
          h->supz = roof.supz;
          h->lz = roof.lz;
          h->halfLeft = false;
          h->SQRTvolume = CellSqrtVolume((h->l1x + h->l2x) * h->lz, dLayer);
          SetCellMaterial(*h, shape);
          specialJxList.push_back(std::move(h));
          AddToLevel(vDimx, level, 1);
          LinkPort(PortAt(ports, shape.PortL), static_cast<int>(specialJxList.size()) - 1,
                   TKindPort::kEdge, true, true, level);
        }
        if (standard && planePortIndex >= 0 && alongX && IsEqualRel(roof.Supx, shape.Dimx / 2))
          LinkPort(PortAt(planePorts, planePortIndex), index, TKindPort::kInternal, true, false, level);
        if (TEdgePort* ip = PortAt(ports, shape.InternalPortH);
            ip && IsEqualRel(roof.Supx, shape.Posx + ip->PosInHostCond))
          ip->ListaIndici.push_back(index);
      }
    if (!made) noMeshWarning(NoMeshJx);
  }

  // Vertical cells.
  if (vertical) {
    const int fromShape = IndexInShapeList(shape);
    for (int j = 0; j <= n - 1; ++j)
      for (int i = 0; i <= m - 1; ++i) {
        if (JyCellExists(jyList, X(i), Z(j), X(i + 1), Z(j + 1), dLayer)) continue;
        auto c = std::make_unique<TElListaJy>();
        c->FromWhichShape = fromShape;
        c->Infx = X(i);
        c->Supx = X(i + 1);
        c->lx = c->Supx - c->Infx;
        c->infz = Z(j);
        c->supz = Z(j + 1);
        c->lz = c->supz - c->infz;
        c->SQRTvolume = CellSqrtVolume(c->lx * c->lz, dLayer);
        SetCellMaterial(*c, shape);
        RaiseSuggested(SuggestedModesX, boxX, c->lx);
        RaiseSuggested(SuggestedModesZ, boxZ, c->lz);
        jyList.push_back(std::move(c));
        AddToLevel(vDimY, level, 1);
        LinkPort(PortAt(ports, shape.ViaPort), static_cast<int>(jyList.size()) - 1, TKindPort::kVia,
                 true, true, level);
      }
  }

  // z rooftops with the half cells at walls and junctions.
  if (planar) {
    bool made = false;
    for (int j = 0; j <= n - 2; ++j)
      for (int i = 0; i <= m - 1; ++i) {
        if (JzCellExists(jzList, X(i), Z(j), X(i + 1), Z(j + 2), dLayer)) continue;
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
        SetCellMaterial(*r, shape);
        if (Mode25D) {
          RaiseSuggested(SuggestedModesZ, boxZ, r->l1z);
          RaiseSuggested(SuggestedModesZ, boxZ, r->l2z);
          RaiseSuggested(SuggestedModesX, boxX, r->lx);
        }
        const TElListaJz& roof = *r;
        jzList.push_back(std::move(r));
        const int index = static_cast<int>(jzList.size()) - 1;
        AddToLevel(vDimz, level, 1);
        AddToLevel(vNDimz, level, 1);
        made = true;
        const TContactList empty;
        const TContactList& mine = myContacts ? *myContacts : empty;
        if ((IsEqualRel(roof.Sup2z, boxZ) && !LowerWallPMC) ||
            (j == n - 2 && CellInsideContactX(roof.Infx, roof.Supx, roof.Sup2z, shape, mine, MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJz>();
          h->infz = roof.supz;
          h->supz = h->Sup2z = roof.Sup2z;
          h->l1z = roof.l2z;
          h->l2z = 0;
          h->Infx = roof.Infx;
          h->Supx = roof.Supx;
          h->lx = roof.lx;
          h->halfTop = true;
          h->SQRTvolume = CellSqrtVolume((h->l1z + h->l2z) * h->lx, dLayer);
          SetCellMaterial(*h, shape);
          specialJzList.push_back(std::move(h));
          AddToLevel(vDimz, level, 1);
          LinkPort(PortAt(ports, shape.PortB), static_cast<int>(specialJzList.size()) - 1,
                   TKindPort::kEdge, false, false, level);
        }
        if (IsEqualRel(roof.infz, 0) ||
            (j == 0 && CellInsideContactX(roof.Infx, roof.Supx, roof.infz, shape, mine, MeshedShapeList()))) {
          auto h = std::make_unique<TElListaSpecialJz>();
          h->infz = h->supz = roof.infz;
          h->Sup2z = roof.supz;
          h->l1z = 0;
          h->l2z = roof.l1z;
          h->Infx = roof.Infx;
          h->Supx = roof.Supx;
          h->lx = roof.lx;
          h->halfTop = false;
          h->SQRTvolume = CellSqrtVolume((h->l1z + h->l2z) * h->lx, dLayer);
          SetCellMaterial(*h, shape);
          specialJzList.push_back(std::move(h));
          AddToLevel(vDimz, level, 1);
          LinkPort(PortAt(ports, shape.PortT), static_cast<int>(specialJzList.size()) - 1,
                   TKindPort::kEdge, false, true, level);
        }
        if (standard && planePortIndex >= 0 && !alongX && IsEqualRel(roof.supz, shape.Dimz / 2))
          LinkPort(PortAt(planePorts, planePortIndex), index, TKindPort::kInternal, false, false, level);
        if (TEdgePort* ip = PortAt(ports, shape.InternalPortV);
            ip && IsEqualRel(roof.supz, shape.Posy + ip->PosInHostCond))
          ip->ListaIndici.push_back(index);
      }
    if (!made) noMeshWarning(NoMeshJz);
  }

  if (noMesh && !DisableMeshWarnings1Checked) shape.Pen().Color = clRed;
  if (warned) MeshWarningShown = true;
}

}  // namespace quelmar
