#include "layout/mesh_legacy.h"

#include <algorithm>
#include <cmath>

#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

enum class Generation { V4, V6 };

struct AxisLegacy {
  bool isX;
  double pos, dim, borderLo, borderHi, fracLambda, borderRatio;
  bool drawBorder;
  double box, nearPlane, farPlane;
};

const TContactList* EntryOf(const TContactLists& lists, int shapeIndex) {
  return (shapeIndex >= 0 && shapeIndex < static_cast<int>(lists.size()))
             ? &lists[static_cast<std::size_t>(shapeIndex)]
             : nullptr;
}

// The two border lines. Version 4: a fraction 1 / ratio of the conductor's own width inside each
// edge; a version-1 file puts a stretched end's line on the conductor's own edge. Version 6: one
// edge cell (box / ratio) inside each edge, both on the middle when there is no room for two.
void BorderLines(const AxisLegacy& a, Generation g, double& left, double& right) {
  const double w = a.borderHi - a.borderLo;
  const double r = a.borderRatio;
  if (g == Generation::V4) {
    left = a.borderLo + w / r;
    right = a.borderLo + w * (1 - 1 / r);
    if (FileVersion == 1) {
      if (!IsEqualRel(a.borderLo, a.pos)) left = a.borderLo;
      if (!IsEqualRel(a.borderHi, a.pos + a.dim)) right = a.borderHi;
    }
    return;
  }
  const double bw = a.box / r;
  const double lim = std::min(bw, w / 2);
  left = a.borderLo + lim;
  right = lim <= w - bw ? a.borderLo + (w - bw) : a.borderLo + w / 2;
}

// Version 4: n = trunc(L / fl) cells of fl and the remainder (a last line on the interval's end
// is merged by the sort). Version 6: n - 1 cells of fl and two equal ends, without the tolerance
// of the current rule.
void Subdivide(std::vector<double>& half, int& last, double fl, Generation g) {
  const int last0 = last;
  for (int k = 0; k < last0; ++k) {
    const double lo = half[static_cast<std::size_t>(k)];
    const double hi = half[static_cast<std::size_t>(k) + 1];
    const int n = SubdivisionCount(std::trunc((hi - lo) / fl));
    if (g == Generation::V4) {
      for (int i = 1; i <= n; ++i)
        AddMeshLine(half, last, lo + i * fl);
      continue;
    }
    double prev = lo;
    for (int i = 1; i <= n - 1; ++i) {
      prev = lo + i * fl;
      AddMeshLine(half, last, prev);
    }
    if (n >= 1) AddMeshLine(half, last, (prev + hi) / 2);
  }
}

// Lines along one axis; `first` and `second` are the contact lists in the order this axis reads
// them (z then x for the x lines, x then z for the z lines).
void PlaceLinesLegacy(const AxisLegacy& a, Generation g, const TContactList* first,
                      const TContactList* second, TMeshLines& lines, int& nx, int& nz, double gapX,
                      double gapZ) {
  std::vector<double>& half = a.isX ? lines.x : lines.z;
  int& last = a.isX ? nx : nz;
  half.assign(1, a.pos);
  last = 0;
  double left = 0, right = 0;
  if (a.drawBorder) BorderLines(a, g, left, right);
  if (a.drawBorder) AddMeshLine(half, last, left);
  const TShapeList& shapes = MeshedShapeList();
  for (const TContactList* list : {first, second}) {
    if (list == nullptr) continue;
    for (const auto& entry : *list) {
      if (entry->ShapeIndex < 0 || entry->ShapeIndex >= static_cast<int>(shapes.size())) continue;
      const TMyShape& t = *shapes[static_cast<std::size_t>(entry->ShapeIndex)];
      const double tPos = a.isX ? t.Posx : t.Posy;
      const double tEnd = tPos + (a.isX ? t.Dimx : t.Dimz);
      if (tPos > a.pos) AddMeshLine(half, last, tPos);
      if (tEnd < a.borderHi) AddMeshLine(half, last, tEnd);
    }
  }
  // The near plane has no far-edge test: beyond the conductor it still extends its cells.
  if (a.nearPlane > 1e-9 && a.nearPlane > a.pos) AddMeshLine(half, last, a.nearPlane);
  const double farPlane = a.box - a.farPlane;
  if (a.farPlane > 1e-9 && a.pos + a.dim > farPlane && farPlane > a.pos) AddMeshLine(half, last, farPlane);
  if (a.drawBorder) AddMeshLine(half, last, right);
  AddMeshLine(half, last, a.pos + a.dim);
  SortMeshLines(lines, nx, nz, gapX, gapZ);
  Subdivide(half, last, a.fracLambda, g);
  SortMeshLines(lines, nx, nz, gapX, gapZ);
}

void MeshShapeLegacy(Generation g, TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                     TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& xContacts,
                     TContactLists& zContacts, TPortList& ports, TPortList& planePorts, NfyType& vDimx,
                     NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx, NfyType& vNDimz, bool standard,
                     bool alongX, double boxX, double boxZ, int shapeIndex, int planePortIndex) {
  const TContactList* xList = EntryOf(xContacts, shapeIndex);
  const TContactList* zList = EntryOf(zContacts, shapeIndex);
  const double gapX = boxX / BandMax;
  const double gapZ = boxZ / BandMax;
  const AxisLegacy ax{true,           shape.Posx,        shape.Dimx,         shape.BorderxL,
                      shape.BorderxR, shape.FracLambdax, shape.BorderRatiox, shape.DrawBorderx == 1,
                      boxX,           DeEmbDistance[0],  DeEmbDistance[1]};
  const AxisLegacy az{false,          shape.Posy,        shape.Dimz,         shape.BorderyT,
                      shape.BorderyB, shape.FracLambdaz, shape.BorderRatioz, shape.DrawBorderz == 1,
                      boxZ,           DeEmbDistance[2],  DeEmbDistance[3]};
  TMeshLines lines;
  lines.z.assign(1, shape.Posy);
  int m = 0, n = 0;
  PlaceLinesLegacy(ax, g, zList, xList, lines, m, n, gapX, gapZ);
  PlaceLinesLegacy(az, g, xList, zList, lines, m, n, gapX, gapZ);

  TGridCellRules rules;
  rules.Mode25DLevels = false;
  rules.TestRooftops = rules.TestVerticals = g == Generation::V6;
  rules.Junction = TJunctionHalves::None;
  rules.WallPMC = false;
  rules.LegacyHalves = true;
  rules.OneHalfPerRooftop = true;
  rules.RooftopModes = false;
  rules.InternalPorts = false;
  rules.FullMaterial = false;
  rules.SmallCellOutlineFollowsWarnings = false;
  rules.Pen = clBlack; // the older generators draw in black
  if (g == Generation::V4) rules.NoMeshJzText = NoMeshJzTextV4;
  TGridCellTargets targets{jxList,     jyList, jzList, specialJxList, specialJzList,  ports,
                           planePorts, vDimx,  vDimY,  vDimz,         vNdimx,         vNDimz,
                           standard,   alongX, boxX,   boxZ,          planePortIndex, xList};
  MakeGridCells(shape, lines, m, n, rules, targets);
}

} // namespace

void MeshShapeV4(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& xContacts,
                 TContactLists& zContacts, TPortList& ports, TPortList& planePorts, NfyType& vDimx,
                 NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX,
                 double boxX, double boxZ, int shapeIndex, int planePortIndex) {
  MeshShapeLegacy(Generation::V4, shape, jxList, jyList, jzList, specialJxList, specialJzList, xContacts,
                  zContacts, ports, planePorts, vDimx, vDimY, vDimz, vNdimx, vNDimz, standard, alongX, boxX,
                  boxZ, shapeIndex, planePortIndex);
}

void MeshShapeV6(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& xContacts,
                 TContactLists& zContacts, TPortList& ports, TPortList& planePorts, NfyType& vDimx,
                 NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX,
                 double boxX, double boxZ, int shapeIndex, int planePortIndex) {
  MeshShapeLegacy(Generation::V6, shape, jxList, jyList, jzList, specialJxList, specialJzList, xContacts,
                  zContacts, ports, planePorts, vDimx, vDimY, vDimz, vNdimx, vNDimz, standard, alongX, boxX,
                  boxZ, shapeIndex, planePortIndex);
}

} // namespace quelmar
