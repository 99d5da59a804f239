#include "layout/mesh_polygon.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

void AddVertexLines(const TMyShape& shape, TMeshLines& lines, int& m, int& n) {
  const TRealPoint* poly = shape.RPoints.data();
  const int count = static_cast<int>(shape.RPoints.size());
  const std::vector<char> pinches = SelfTouchVertices(poly, count);
  for (int k = 0; k < count; ++k) {
    // A vertex on the straight line between its neighbours, and both copies of a pinch point of
    // a merged outline, carry no edge of their own.
    if (IsCollinearVertex(k, poly, count) || pinches[static_cast<std::size_t>(k)] != 0) continue;
    AddMeshLine(lines.x, m, poly[k].x);
    AddMeshLine(lines.z, n, poly[k].y);
  }
}

void AddContactPointLines(const TContactList* contacts, TMeshLines& lines, int& m, int& n) {
  AddContactLines(
      contacts, [](const TRealPoint&) { return true; }, true, true, lines, m, n);
}

void RefineMeshIntervals(std::vector<double>& half, int& last, double bw, double minHalfLength,
                         double farGap) {
  // Both tests take lengths a rounding apart for equal, as typed: an interval's ends may be points
  // where shapes meet, computed from their outlines. A line a hair short of a wall moved such a
  // point by a unit in the last place, which added the far line to a 0.6 mm interval of 0.2 mm
  // edge cells: its standard got three rows across instead of two, the de-embedded Y moved by 2e-2.
  constexpr double kRounding = 1e-9; // [m]
  const int last0 = last;
  for (int k = 0; k < last0; ++k) {
    const double lo = half[static_cast<std::size_t>(k)];
    const double hi = half[static_cast<std::size_t>(k) + 1];
    const double len = hi - lo;
    if (len / 2 + kRounding < minHalfLength) continue;
    const double a = std::min(bw, len / 2);
    AddMeshLine(half, last, lo + a);
    const double r = hi - a;
    if (r > (lo + a) + farGap + kRounding) AddMeshLine(half, last, r);
  }
}

namespace {

// One direction's lines: the near and far de-embedding planes (distances from the box's walls),
// the internal port's line (port null: none) and, in a standard, the middle line.
void AddAxisPlaneAndPortLines(std::vector<double>& half, int& last, double pos, double dim, double box,
                              double nearPlane, double farPlane, const TEdgePort* ip, bool standard,
                              bool middle) {
  // The near plane needs no far-edge test: a plane beyond the shape still places its line.
  if (!standard && nearPlane > 1e-9 && nearPlane > pos) AddMeshLine(half, last, nearPlane);
  const double far = box - farPlane;
  if (!standard && farPlane > 1e-9 && pos + dim > far && far > pos) AddMeshLine(half, last, far);
  if (ip && dim >= ip->PosInHostCond) AddMeshLine(half, last, pos + ip->PosInHostCond);
  if (standard && middle) AddMeshLine(half, last, dim / 2);
}

} // namespace

void AddPlaneAndPortLines(const TMyShape& shape, TPortList& ports, bool standard, bool alongX, double boxX,
                          double boxZ, bool internalPorts, TMeshLines& lines, int& m, int& n) {
  AddAxisPlaneAndPortLines(lines.x, m, shape.Posx, shape.Dimx, boxX, DeEmbDistance[0], DeEmbDistance[1],
                           internalPorts ? PortAt(ports, shape.InternalPortH) : nullptr, standard, alongX);
  AddAxisPlaneAndPortLines(lines.z, n, shape.Posy, shape.Dimz, boxZ, DeEmbDistance[2], DeEmbDistance[3],
                           internalPorts ? PortAt(ports, shape.InternalPortV) : nullptr, standard, !alongX);
}

namespace {

// NearestMeshLine over the lines placed, found from the two neighbours of v among them (the
// distance computed grows away from v on each side), so that placing a line costs log n.
class TPlacedLines {
public:
  TPlacedLines(const std::vector<double>& half, int last) {
    for (int k = 0; k <= last && static_cast<std::size_t>(k) < half.size(); ++k)
      Add(half[static_cast<std::size_t>(k)]);
  }
  void Add(double c) {
    if (!std::isnan(c)) placed_.insert(c); // fmin passes over a NaN distance
  }
  double Nearest(double v) const {
    double best = 1e10;
    if (std::isnan(v)) return best;
    const auto above = placed_.lower_bound(v);
    if (above != placed_.end()) best = std::fmin(best, std::fabs(v - *above));
    if (above != placed_.begin()) best = std::fmin(best, std::fabs(v - *std::prev(above)));
    return best;
  }

private:
  std::multiset<double> placed_;
};

// Lines every box / cells from the bounding box's corner, running on for a whole box length; a
// grid position closer than one step to a line already placed gets none.
void AddUniformLines(std::vector<double>& half, int& last, double start, double box, int cells) {
  const double d = box / cells;
  TPlacedLines placed(half, last);
  for (int i = 1; i <= cells; ++i) {
    const double c = start + i * d;
    if (placed.Nearest(c) + 1e-9 < d) continue;
    AddMeshLine(half, last, c);
    placed.Add(c);
  }
}

} // namespace

void PolygonMeshLines(const TMyShape& shape, const TContactList* contacts, TPortList& ports, bool standard,
                      bool alongX, double boxX, double boxZ, TMeshLines& lines, int& m, int& n) {
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  lines = TMeshLines{};
  m = n = -1; // last x and z line; -1 = none yet
  if (!shape.UniformMesh) {
    AddVertexLines(shape, lines, m, n);
    SortMeshLines(lines, m, n, gapX, gapZ);
  }
  AddContactPointLines(contacts, lines, m, n);
  if (shape.UniformMesh) {
    // The grid of a polygon on a wall by the wall tolerance runs from the wall, as if typed there.
    const double startX = OntoWall(shape.Posx, boxX), startZ = OntoWall(shape.Posy, boxZ);
    AddMeshLine(lines.x, m, startX);
    AddMeshLine(lines.z, n, startZ);
    AddUniformLines(lines.x, m, startX, boxX, shape.numCellx);
    AddUniformLines(lines.z, n, startZ, boxZ, shape.numCellz);
  }
  AddPlaneAndPortLines(shape, ports, standard, alongX, boxX, boxZ, true, lines, m, n);
  SortMeshLines(lines, m, n, gapX, gapZ);
  // Edges on a wall by the wall tolerance are refined and subdivided from the wall, as the
  // polygon's edges typed there would be.
  SnapOntoWalls(lines.x, m, boxX);
  SnapOntoWalls(lines.z, n, boxZ);
  // Edge refinement: every interval, not only those at the outline; one shorter than
  // 2 box / (2.1 ratio) is left alone.
  if (shape.DrawBorderx == 1)
    RefineMeshIntervals(lines.x, m, boxX / shape.BorderRatiox, boxX / (2.1 * shape.BorderRatiox),
                        boxX / shape.BorderRatiox);
  if (shape.DrawBorderz == 1)
    RefineMeshIntervals(lines.z, n, boxZ / shape.BorderRatioz, boxZ / (2.1 * shape.BorderRatioz),
                        boxZ / shape.BorderRatioz);
  SortMeshLines(lines, m, n, gapX, gapZ);
  if (!shape.UniformMesh) {
    SubdivideMeshLines(lines.x, m, shape.FracLambdax);
    SubdivideMeshLines(lines.z, n, shape.FracLambdaz);
    SortMeshLines(lines, m, n, gapX, gapZ);
  }
}

TGridCellRules PolygonCellRules() {
  TGridCellRules rules;
  rules.StaircaseInside = true;
  rules.TestVerticals = false; // every polygon makes its own vertical cells
  rules.Junction = TJunctionHalves::Anywhere;
  rules.SmallCellOutlineFollowsWarnings = false;
  return rules;
}

void MeshPolygon(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                 TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                 NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                 int shapeIndex, int planePortIndex) {
  if (TooManyCellsAbort(shape, boxX, boxZ, TooManyCellsPolygonText)) return;

  const TContactList* myContacts = ContactsOfShape(contacts, shapeIndex);
  TMeshLines lines;
  int m = -1, n = -1;
  PolygonMeshLines(shape, myContacts, ports, standard, alongX, boxX, boxZ, lines, m, n);
  TGridCellTargets targets{jxList,     jyList, jzList, specialJxList, specialJzList,  ports,
                           planePorts, vDimx,  vDimY,  vDimz,         vNdimx,         vNDimz,
                           standard,   alongX, boxX,   boxZ,          planePortIndex, myContacts};
  MakeGridCells(shape, lines, m, n, PolygonCellRules(), targets);
}

} // namespace quelmar
