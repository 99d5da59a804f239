// Structures the mesher's tests mesh, each built into ListaOggetti and ListaPorte of a fresh
// layout (the LayoutTest fixture's five-layer stack, 10 x 10 mm box) in millimetres: lines with
// and without edge lines, touching conductors whose grids do not line up, tiles, polygons uniform
// and not, vias lined up, offset, nested and far from the origin, and the via example drawn long.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "shape_builders.h"

namespace quelmar::mesh_structures {

inline constexpr double mm = 1e-3;

inline int NewPort(TKindPort kind = TKindPort::kEdge, double posInHost = 0) {
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte.back()->kind = kind;
  ListaPorte.back()->PosInHostCond = posInHost;
  return static_cast<int>(ListaPorte.size()) - 1;
}

// A rectangle in millimetres with cells of `cell` mm along x and `cellZ` mm along z (0: as x);
// edge lines one box / 40 inside each edge when `border`.
inline TMyShape& Rect(double x, double z, double dx, double dz, int dLayer, double cell, bool border = false,
                      double cellZ = 0) {
  TMyShape& s = AddMeshRect(x * mm, z * mm, dx * mm, dz * mm, dLayer,
                            {cell * mm, (cellZ > 0 ? cellZ : cell) * mm, 40, 1.7e-8});
  s.DrawBorderx = s.DrawBorderz = border ? 1 : 0;
  return s;
}

inline TMyShape& Polygon(std::vector<TRealPoint> pts, int dLayer, double cell, bool border = false) {
  TMyShape& s = AddMeshPolygon(std::move(pts), dLayer, {cell * mm, cell * mm, 40, 1.7e-8});
  s.DrawBorderx = s.DrawBorderz = border ? 1 : 0;
  return s;
}

// 2.5D, seven layers: levels 1 (interface 5) and 3 (interface 3) carry conductors, level 2
// (interface 4) the vias.
inline void TwoAndAHalfD() {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 7;
    ls.HLayer = {0, 1000, 0.635e-3, 1e-8, 0.635e-3, 1e-8, 3e-3, 1000};
  });
  NumConductorLevels = 3;
  Mode25D = true;
}

// Line along x wall to wall with edge ports, fine cells and edge lines.
inline void BorderedLine() {
  TMyShape& s = Rect(0, 4, 10, 2, 3, 0.3, true);
  s.PortL = NewPort();
  s.PortR = NewPort();
}

inline void CoarseRectangle() {
  Rect(2, 3, 6, 4, 3, 1.3, false, 0.7);
}

// Touching rectangles whose grids do not line up along their common edges, an internal port.
inline void TouchingMisaligned() {
  TMyShape& a = Rect(0, 4, 5, 2, 3, 0.25, true);
  Rect(5, 3.5, 5, 3, 3, 0.4);
  Rect(2, 6, 1, 3, 3, 0.3);
  Rect(3.5, 1, 1.2, 3, 3, 0.45, true);
  a.InternalPortH = NewPort(TKindPort::kInternal, 1.7 * mm);
  a.PortL = NewPort();
}

// Squares side by side in rows from wall to wall: halves at every junction join.
inline void TiledSquares() {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 6; ++j)
      Rect(i * 1.25, 1 + j * 1.2, 1.25, 1.2, 3, (i + j) % 3 == 0 ? 0.3 : 0.5);
}

inline void Polygons() {
  Polygon({{1, 1}, {4.5, 1}, {5, 1}, {5, 3}, {3, 3}, {3, 5}, {1, 5}}, 3, 0.4, true);
  TMyShape& u = Polygon({{5.5, 5.5}, {9, 5.5}, {9, 9}, {7, 9.5}, {5.5, 8}}, 3, 0.5);
  u.UniformMesh = true;
  u.numCellx = 37;
  u.numCellz = 29;
  Polygon({{1, 6}, {4, 9}, {1, 9}}, 3, 0.35);
}

// Two equal polygons on one interface: each vertical cell twice, merged.
inline void OverlappingPolygons() {
  Polygon({{2, 2}, {6, 2}, {6, 5}, {4, 7}, {2, 5}}, 3, 0.45);
  Polygon({{2, 2}, {6, 2}, {6, 5}, {4, 7}, {2, 5}}, 3, 0.45);
  Polygon({{3, 3}, {5, 3}, {5, 4}, {3, 4}}, 3, 1.5);
}

// A via under a strip on the strip's own grid, and one offset by a third of a cell.
inline void ViasLinedUp() {
  TwoAndAHalfD();
  Rect(0, 4.4, 10, 1.2, 5, 0.2);
  Rect(2, 4.6, 0.8, 0.8, 4, 0.2).ViaPort = NewPort();
  Rect(6.0667, 4.7, 0.6, 0.6, 4, 0.2).ViaPort = NewPort();
  Rect(1, 3, 8, 4, 3, 0.4);
}

// Vias finer and coarser than their conductors, and on one interface a coarse via over a fine
// one (nested vertical cells) and two side by side.
inline void ViasNested() {
  TwoAndAHalfD();
  Rect(0, 4, 10, 2, 5, 0.3, true);
  Rect(1, 4.2, 1.5, 1.5, 4, 0.7).ViaPort = NewPort();
  Rect(1.3, 4.5, 0.6, 0.6, 4, 0.1).ViaPort = NewPort();
  Rect(5, 4.3, 1, 1, 4, 0.15).ViaPort = NewPort();
  Rect(6, 4.3, 1, 1, 4, 0.5).ViaPort = NewPort();
  Rect(0.5, 3, 8, 4, 3, 0.6);
  Polygon({{8, 4.2}, {9, 4.2}, {9.4, 5}, {8, 5.6}}, 4, 0.2);
}

// A via far from the origin: its lines lie closer than the lookups' relative tolerance.
inline void FarVia() {
  TwoAndAHalfD();
  DisableMeshWarnings1Checked = true; // no question about its many cells
  BoxDimX = 40;
  BandMax = 10000000; // lines merge closer than 4 um
  Rect(30000, 4.4, 60, 0.8, 5, 0.4);
  Rect(30000, 4.4, 60, 0.8, 4, 0.1).ViaPort = NewPort();
}

// The via example (box 10 x 8 mm, 0.4 mm cells), its via `length` mm long.
inline void LongVia(double length) {
  TwoAndAHalfD();
  BoxDimZ = 8 * mm;
  Rect(0, 3.7, 5, 0.6, 5, 0.4);
  Rect(4.4, 3.7, length, 0.6, 4, 0.4);
  Rect(4.4, 3.7, 5.6, 0.6, 3, 0.4);
}

// side x side squares of 1 mm, 0.1 and 0.13 mm cells in turn, in a 3D project.
inline void TouchingSquares(double side) {
  BoxDimX = BoxDimZ = side * mm;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      Rect(i, j, 1, 1, 3, (i + j) % 2 == 0 ? 0.1 : 0.13);
}

// A via of 0.6 mm cells over one of `cell` mm cells, `side` mm square, between two plates.
inline void NestedVias(double side) {
  TwoAndAHalfD();
  BoxDimX = BoxDimZ = (side + 2) * mm;
  Rect(0, 0, side + 2, side + 2, 5, 0.6);
  Rect(1, 1, side, side, 4, 0.6);
  Rect(1, 1, side, side, 4, 0.1);
  Rect(0, 0, side + 2, side + 2, 3, 0.6);
}

// Cells about as long as the merging gap (lines closer than 0.25 mm merge): a line with edge lines,
// a via, a plate and a polygon whose lines lie closer than the gap in runs, long and short.
inline void CloseLineRuns() {
  TwoAndAHalfD();
  BandMax = 40;
  Rect(0, 4, 10, 2, 5, 0.3, true);
  Rect(3, 4.2, 0.9, 1.3, 4, 0.13).ViaPort = NewPort();
  Rect(1, 3, 8, 4, 3, 0.26, false, 0.22);
  Polygon({{6, 4.1}, {7.5, 4.1}, {7.9, 4.8}, {7.2, 5.9}, {6, 5.9}}, 4, 0.2, true);
}

// Shapes drawn `copies` times over each other: rectangles over a strip and over each other, equal
// vias under the strip, equal polygons on the plate below, each once more off by a hair.
inline void ShapesDrawnOverEachOther(double copies) {
  TwoAndAHalfD();
  Rect(0, 4, 10, 2, 5, 0.3, true);
  for (int k = 0; k < copies; ++k)
    Rect(3, 3, 2.5, 3, 5, 0.4);
  Rect(3, 3, 2.5, 3.000001, 5, 0.4);
  for (int k = 0; k < copies; ++k)
    Rect(6, 4.5, 0.6, 0.6, 4, 0.15);
  Rect(1, 1, 8, 8, 3, 0.5);
  for (int k = 0; k < copies; ++k)
    Polygon({{2, 2}, {5, 2}, {5, 3}, {3.5, 4.5}, {2, 3}}, 3, 0.35);
}

// The via example with its box's z side typed 8 m (lines closer than 8 mm merge) and its via drawn
// `lines` cells of 0.4 mm long along z, with edge lines: its lines lie in one long run.
inline void TallVia(double lines) {
  TwoAndAHalfD();
  DisableMeshWarnings1Checked = true; // no question about its many cells
  BoxDimZ = 8;
  Rect(0, 3.7, 5, 0.6, 5, 0.4, true);
  Rect(4.4, 3.7, 0.6, lines * 0.4, 4, 0.4, true);
  Rect(4.4, 3.7, 5.6, 0.6, 3, 0.4, true);
}

// One staircase outline of `vertices` vertices with steps of `shortest` to `longest` um along x and
// z in turn, closed by a corner (lines closer than 10 um merge), cells of 0.5 mm.
inline void Staircase(double vertices, double shortest, double longest) {
  DisableMeshWarnings1Checked = true;
  std::uint64_t seed = 7;
  const auto step = [&] { // from a fixed sequence, in mm
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (shortest + (longest - shortest) * static_cast<double>(seed >> 11) / 9007199254740992.0) * 1e-3;
  };
  std::vector<TRealPoint> pts{{0.5, 0.5}};
  for (int k = 1; k < vertices - 1; ++k) {
    TRealPoint p = pts.back();
    (k % 2 == 1 ? p.x : p.y) += step();
    pts.push_back(p);
  }
  pts.push_back({pts.back().x, 0.5});
  Polygon(std::move(pts), 3, 0.5);
}

// A staircase of vertices 0.1 to 2 um apart: all its lines lie in one long run.
inline void StaircaseOutline(double vertices) {
  Staircase(vertices, 0.1, 2);
}

} // namespace quelmar::mesh_structures
