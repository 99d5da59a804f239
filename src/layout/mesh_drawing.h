// What the mesher draws over the editor's picture while it meshes the structure: the mesh lines
// of rectangles, the cells of polygons and the red outlines of cells too small for the box, as
// strokes in pixels of the editor's picture (Image1, whole box, without its offset on the panel).
// The editor clears them when it redraws the layout and its canvas paints them on top of the
// shapes until then. Only the structure's own meshing draws; the de-embedding standards do not.
#pragma once

#include <vector>

#include "layout/shape.h"

namespace quelmar {

struct TMeshStroke {
  enum class TKind { Line, Rectangle };
  TKind Kind = TKind::Line;
  int X0 = 0, Z0 = 0, X1 = 0, Z1 = 0; // line end points, or opposite rectangle corners
  TColor Color = clWhite;
};

extern std::vector<TMeshStroke> MeshDrawing;

void ClearMeshDrawing();
// A mesh line at x = c [m] across the shape's depth, and one at z = c across its width.
void DrawMeshLineX(const TMyShape& shape, double c, TColor color = clWhite);
void DrawMeshLineZ(const TMyShape& shape, double c, TColor color = clWhite);
// The outline of the cell [x0, x1] x [z0, z1] [m].
void DrawMeshCell(double x0, double x1, double z0, double z1, TColor color);

} // namespace quelmar
