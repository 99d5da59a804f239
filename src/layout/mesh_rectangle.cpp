#include "layout/mesh_rectangle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "layout/layout_services.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {

// Everything the line placement needs of one direction.
struct AxisSetup {
  bool isX;
  double pos, dim;           // [m] the conductor's start and extent along the axis
  double borderLo, borderHi; // [m] its own edges
  double fracLambda;         // [m] target cell length
  double borderRatio;
  bool drawBorder;
  double box;            // [m]
  double nearPlane;      // [m] plane distance from the near wall (left / top)
  double farPlane;       // [m] plane distance from the far wall (right / bottom)
  int internalPort;      // index of the internal port feeding along this axis
  bool middle;           // a standard's middle line along this axis
  int portNear, portFar; // edge ports at the near and far ends
  const char* nearName;  // "Left" / "Top"
  const char* farName;   // "Right" / "Bottom"
  const char* axisName;  // "x" / "z"
};

// Steps 4 to 6 (or their z twins): seed, plane, port, middle and edge lines, border lines,
// subdivision; each stage ends with the sort that merges close lines.
void PlaceLines(const AxisSetup& a, const TMyShape& shape, const TContactList* contacts, TPortList& ports,
                bool standard, TMeshLines& lines, int& nx, int& nz, double gapX, double gapZ) {
  std::vector<double>& half = a.isX ? lines.x : lines.z;
  int& last = a.isX ? nx : nz;
  half.assign(1, a.pos);
  last = 0;
  AddContactLines(
      contacts,
      [&](const TRealPoint& p) {
        return PointInPolygon(p.x, p.y, shape.RPoints.data(), static_cast<int>(shape.RPoints.size()));
      },
      a.isX, !a.isX, lines, nx, nz);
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

  SubdivideMeshLines(half, last, a.fracLambda);
  SortMeshLines(lines, nx, nz, gapX, gapZ);
}

// Steps 7 and 9: at most one reference-plane message per opened project or plane entry.
void ReferencePlaneMessages(const AxisSetup& a, const std::vector<double>& half, int last, int dLayer) {
  const std::string hintBorder = std::string("Hint: Try by raising the Border Mesh ratio ") + a.axisName +
                                 " and by checking \"Draw Border Ratio " + a.axisName + "\"";
  auto ruleOfThumb = [](const char* side) {
    return std::string("Hint: as a rule of thumb [strictly valid for microstrips], in order to get reliable "
                       "results the reference plane should be placed at a distance greater than the "
                       "substrate thickness; check the ") +
           side + " Hand Side plane";
  };
  auto warning = [](const char* side) {
    return std::string("warning: the reference plane at the ") + side +
           " Hand Side should be placed after at least one mesh cell";
  };
  if (RefPlaneCheckPending && a.portNear >= 0 && a.nearPlane > 1e-9 && a.nearPlane > a.pos && last >= 1) {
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
  if (RefPlaneCheckPending && a.portFar >= 0 && a.farPlane > 1e-9 && a.pos + a.dim > p && p > a.pos &&
      last >= 1) {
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

struct TAxisExtent {
  double pos, dim, borderLo, borderHi; // [m]
};

// A shape's extent along one axis with each edge that lies on a wall by the wall tolerance moved
// onto it, so that its lines are placed and subdivided as those of the shape typed to the wall:
// subdividing from an edge 1e-10 m short of the wall of a 10 mm box (cells of 0.4 mm, no edge
// mesh) made one cell fewer, and the port's cells no longer matched its standard's (|S| off by
// 0.04). An edge stays where moving it would leave no extent.
TAxisExtent ExtentOnWalls(TAxisExtent e, double box) {
  const double lo = OntoWall(e.pos, box), hi = OntoWall(e.pos + e.dim, box);
  if (hi > lo && (lo != e.pos || hi != e.pos + e.dim)) e.pos = lo, e.dim = hi - lo;
  const double borderLo = OntoWall(e.borderLo, box), borderHi = OntoWall(e.borderHi, box);
  if (borderHi > borderLo) e.borderLo = borderLo, e.borderHi = borderHi;
  return e;
}

// The x (isX) or z setup of a rectangle's line placement.
AxisSetup AxisOf(const TMyShape& shape, bool isX, bool standard, bool alongX, double boxX, double boxZ) {
  if (isX) {
    const TAxisExtent x = ExtentOnWalls({shape.Posx, shape.Dimx, shape.BorderxL, shape.BorderxR}, boxX);
    return {true,
            x.pos,
            x.dim,
            x.borderLo,
            x.borderHi,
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
  }
  const TAxisExtent z = ExtentOnWalls({shape.Posy, shape.Dimz, shape.BorderyT, shape.BorderyB}, boxZ);
  return {false,
          z.pos,
          z.dim,
          z.borderLo,
          z.borderHi,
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
}

} // namespace

void RectangleMeshLines(const TMyShape& shape, const TContactList* contacts, TPortList& ports, bool standard,
                        bool alongX, double boxX, double boxZ, TMeshLines& lines, int& m, int& n) {
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  lines.z.assign(1, shape.Posy);
  m = 0, n = 0;
  PlaceLines(AxisOf(shape, true, standard, alongX, boxX, boxZ), shape, contacts, ports, standard, lines, m, n,
             gapX, gapZ);
  PlaceLines(AxisOf(shape, false, standard, alongX, boxX, boxZ), shape, contacts, ports, standard, lines, m,
             n, gapX, gapZ);
}

void MeshRectangle(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                   TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                   TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                   NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                   int shapeIndex, int planePortIndex) {
  if (TooManyCellsAbort(shape, boxX, boxZ, TooManyCellsText)) return;

  const TContactList* myContacts = ContactsOfShape(contacts, shapeIndex);
  TMeshLines lines;
  int m = 0, n = 0; // last x and z line
  RectangleMeshLines(shape, myContacts, ports, standard, alongX, boxX, boxZ, lines, m, n);
  if (!standard) {
    // The z pass sorts the x lines again without changing them: both messages read final lines.
    ReferencePlaneMessages(AxisOf(shape, true, standard, alongX, boxX, boxZ), lines.x, m, shape.DLayer);
    ReferencePlaneMessages(AxisOf(shape, false, standard, alongX, boxX, boxZ), lines.z, n, shape.DLayer);
  }

  TGridCellTargets targets{jxList,     jyList, jzList, specialJxList, specialJzList,  ports,
                           planePorts, vDimx,  vDimY,  vDimz,         vNdimx,         vNDimz,
                           standard,   alongX, boxX,   boxZ,          planePortIndex, myContacts};
  MakeGridCells(shape, lines, m, n, TGridCellRules{}, targets);
}

} // namespace quelmar
