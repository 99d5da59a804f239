/*
 * Turns one shape into mesh cells in two stages: it collects the positions of the mesh lines along
 * x and z, then hands them to MakeGridCells with the fixed rules of the version. Rectangles place
 * their lines one axis at a time through a shared helper, while polygons start from their vertices
 * and treat both axes together. The line counters hold the index of the last line, not the number
 * of lines, and travel with the lists through every helper. The cells and dimensions go to the
 * caller's lists through TGridCellTargets.
 */
#include "layout/mesh_v7.h"

#include <algorithm>

#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/mesh_polygon.h"
#include "layout/state.h"

namespace quelmar {

namespace {

// The cells of version 7: every kind on every level, halves only at the walls and whatever the
// magnetic-wall flags say, no internal ports, no modes from rooftops, the older material copy,
// drawn in black.
TGridCellRules RulesV7(bool polygon) {
  // Only two rules depend on the kind of shape: a polygon turns StaircaseInside on and
  // TestVerticals off, a rectangle does the reverse.
  TGridCellRules r;
  r.Mode25DLevels = false;
  r.StaircaseInside = polygon;
  r.TestVerticals = !polygon;
  r.Junction = TJunctionHalves::None;
  r.WallPMC = false;
  r.LegacyHalves = true;
  r.RooftopModes = false;
  r.InternalPorts = false;
  r.FullMaterial = false;
  r.SmallCellOutlineFollowsWarnings = false;
  r.Pen = clBlack;
  return r;
}

// One axis of a rectangle, so that the same code serves x and z. MeshRectangleV7 fills it by
// position, so reordering the double fields here alone would swap values without a compile error.
// nearPlane and farPlane are distances from the low and the high wall, and zero means no plane.
struct AxisV7 {
  bool isX;
  double pos, dim, borderLo, borderHi, fracLambda, borderRatio;
  bool drawBorder;
  double box, nearPlane, farPlane;
  bool middle;
};

// Rebuilds the line list of one axis, from the conductor's low edge to its far edge. The contact
// and sort helpers take both axes, so the other list and its counter must be valid too.
void PlaceLinesV7(const AxisV7& a, const TContactList* contacts, bool standard, TMeshLines& lines, int& nx,
                  int& nz, double gapX, double gapZ) {
  std::vector<double>& half = a.isX ? lines.x : lines.z;
  int& last = a.isX ? nx : nz;
  half.assign(1, a.pos);
  last = 0;
  const double bw = a.box / a.borderRatio;
  const double w = a.borderHi - a.borderLo;
  if (a.drawBorder) AddMeshLine(half, last, a.borderLo + std::min(bw, w / 2));
  // The predicate accepts every contact point, also one outside the shape.
  AddContactLines(
      contacts, [](const TRealPoint&) { return true; }, a.isX, !a.isX, lines, nx, nz);
  // The near plane has no far-edge test: beyond the conductor it still extends its cells.
  if (!standard && a.nearPlane > 1e-9 && a.nearPlane > a.pos) AddMeshLine(half, last, a.nearPlane);
  // The distance from the high wall becomes a coordinate: 2 mm in a 10 mm box gives 8 mm. A
  // conductor from 5 to 9 mm gets this line, one from 8 to 9 mm does not.
  const double farPlane = a.box - a.farPlane;
  if (!standard && a.farPlane > 1e-9 && a.pos + a.dim > farPlane && farPlane > a.pos)
    AddMeshLine(half, last, farPlane);
  if (a.middle) AddMeshLine(half, last, a.dim / 2);
  // Both border lines fall on the middle below 2 bw; the sort keeps one.
  if (a.drawBorder)
    AddMeshLine(half, last, w - bw >= std::min(bw, w / 2) ? a.borderHi - bw : a.borderLo + w / 2);
  AddMeshLine(half, last, a.pos + a.dim);
  // The lines were appended out of order, so they are sorted before the intervals between them are
  // subdivided, and once more afterwards.
  SortMeshLines(lines, nx, nz, gapX, gapZ);
  SubdivideMeshLines(half, last, a.fracLambda);
  SortMeshLines(lines, nx, nz, gapX, gapZ);
}

} // namespace

void MeshRectangleV7(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                     TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                     TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                     NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                     int shapeIndex, int planePortIndex) {
  const TContactList* myContacts = ContactsOfShape(contacts, shapeIndex);
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  const AxisV7 ax{true,           shape.Posx,        shape.Dimx,         shape.BorderxL,
                  shape.BorderxR, shape.FracLambdax, shape.BorderRatiox, shape.DrawBorderx == 1,
                  boxX,           DeEmbDistance[0],  DeEmbDistance[1],   standard && alongX};
  const AxisV7 az{false,          shape.Posy,        shape.Dimz,         shape.BorderyT,
                  shape.BorderyB, shape.FracLambdaz, shape.BorderRatioz, shape.DrawBorderz == 1,
                  boxZ,           DeEmbDistance[2],  DeEmbDistance[3],   standard && !alongX};
  TMeshLines lines;
  // The x pass also sorts z, whose last index is already 0, so z needs one line by then. The z
  // pass starts its list afresh.
  lines.z.assign(1, shape.Posy);
  int m = 0, n = 0;
  PlaceLinesV7(ax, myContacts, standard, lines, m, n, gapX, gapZ);
  PlaceLinesV7(az, myContacts, standard, lines, m, n, gapX, gapZ);
  SortMeshLines(lines, m, n, gapX, gapZ);

  TGridCellTargets targets{jxList,     jyList, jzList, specialJxList, specialJzList,  ports,
                           planePorts, vDimx,  vDimY,  vDimz,         vNdimx,         vNDimz,
                           standard,   alongX, boxX,   boxZ,          planePortIndex, myContacts};
  MakeGridCells(shape, lines, m, n, RulesV7(false), targets);
}

void MeshPolygonV7(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                   TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                   TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                   NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                   int shapeIndex, int planePortIndex) {
  const TContactList* myContacts = ContactsOfShape(contacts, shapeIndex);
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  TMeshLines lines;
  // Both lists start empty, so the last index is -1 until the vertices add lines.
  int m = -1, n = -1;
  AddVertexLines(shape, lines, m, n);
  SortMeshLines(lines, m, n, gapX, gapZ);
  // Every vertex interval is refined, however short: up to 2 bw one middle line, above that a
  // line bw inside each end.
  constexpr double kEveryInterval = -1.0;
  if (shape.DrawBorderx == 1)
    RefineMeshIntervals(lines.x, m, boxX / shape.BorderRatiox, kEveryInterval, 1e-9);
  if (shape.DrawBorderz == 1)
    RefineMeshIntervals(lines.z, n, boxZ / shape.BorderRatioz, kEveryInterval, 1e-9);
  // Added only after the border refinement, so that contact points do not split the vertex
  // intervals being refined.
  AddContactPointLines(myContacts, lines, m, n);
  AddPlaneAndPortLines(shape, ports, standard, alongX, boxX, boxZ, false, lines, m, n);
  SortMeshLines(lines, m, n, gapX, gapZ);
  SubdivideMeshLines(lines.x, m, shape.FracLambdax);
  SubdivideMeshLines(lines.z, n, shape.FracLambdaz);
  SortMeshLines(lines, m, n, gapX, gapZ);

  TGridCellTargets targets{jxList,     jyList, jzList, specialJxList, specialJzList,  ports,
                           planePorts, vDimx,  vDimY,  vDimz,         vNdimx,         vNDimz,
                           standard,   alongX, boxX,   boxZ,          planePortIndex, myContacts};
  MakeGridCells(shape, lines, m, n, RulesV7(true), targets);
}

} // namespace quelmar
