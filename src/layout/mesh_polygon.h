// The mesh generator of polygonal conductors and bricks in current projects: mesh lines over the
// polygon's bounding box (vertices, contact points, de-embedding planes, internal ports, edge
// refinement, subdivision or a uniform grid), then a staircase of cells: a grid cell belongs to
// the conductor when its centre lies strictly inside the outline, and a rooftop needs both of its
// cells. Lengths in metres. Reports through the message log and the warning flags.
#pragma once

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

// The generator contract of MeshRectangle (same twenty arguments, same meanings).
void MeshPolygon(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                 TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                 NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                 int shapeIndex, int planePortIndex);

// Its mesh lines, sorted, before the cells: x[0..m] and z[0..n] (-1: none) of `shape` in a box
// of boxX by boxZ, with `contacts` the shape's own contact entries (null: none).
void PolygonMeshLines(const TMyShape& shape, const TContactList* contacts, TPortList& ports, bool standard,
                      bool alongX, double boxX, double boxZ, TMeshLines& lines, int& m, int& n);
// Its cell rules: a staircase of the grid cells whose centres lie inside the outline.
TGridCellRules PolygonCellRules();
// The polygon generator's own too-many-cells question.
inline constexpr const char* TooManyCellsPolygonText =
    "The highlighted conductor seems to contain too many mesh cells; mesh procedure may take a "
    "while However it is possible that this high number is a consequence of an error when drawing "
    "the structure. Such a condition  occurs either if 1) you have a very large structure with "
    "respect to the wavelength [e.g. you may have selected wrong units either when specifying the "
    "box size, or when setting the upper frequency of analysis] 2) you have drawn a polygon with "
    "slanting lines: vertices seem to be visually aligned, but they aren't; mesh cells are "
    "automatically selected in order to follow this slanting line [Hint: Set Edit/Grid/Fit in Grid "
    "in order to simplify entering your structure]. 3) you have manually entered wrong mesh cell "
    "size in the \"Mesh Options\" windowVerify the size of cells in the \"Mesh Options\" window. If "
    "anything is correct you can avoid this warning be displayed by selecting Action/Disable Mesh "
    "Warnings";

// Staged line placement shared with the polygon generator of version-7 projects.
// Vertex lines: every vertex but collinear ones and pinch points, in x and in z (unsorted).
void AddVertexLines(const TMyShape& shape, TMeshLines& lines, int& m, int& n);
// Every contact point of the shape's entries, in x and in z (no inside test).
void AddContactPointLines(const TContactList* contacts, TMeshLines& lines, int& m, int& n);
// Edge refinement of each interval k = 0..last-1 (as it stands) of length L with L / 2 >=
// minHalfLength: a line a = min(bw, L / 2) above line k, and one a below line k + 1 when that lies
// more than farGap above the first. Both comparisons take lengths within 1e-9 for equal. Unsorted.
void RefineMeshIntervals(std::vector<double>& half, int& last, double bw, double minHalfLength,
                         double farGap);
// De-embedding planes (not for a standard; the near planes without a far-edge test), internal
// port lines when `internalPorts`, and a standard's middle line.
void AddPlaneAndPortLines(const TMyShape& shape, TPortList& ports, bool standard, bool alongX, double boxX,
                          double boxZ, bool internalPorts, TMeshLines& lines, int& m, int& n);

} // namespace quelmar
