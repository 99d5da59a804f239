/*
 * Turns mesh lines and cells given in metres into pixel strokes and appends them to one shared
 * list, in call order, until that list is cleared.
 */
#include "layout/mesh_drawing.h"

namespace quelmar {

std::vector<TMeshStroke> MeshDrawing;

namespace {
// Box metres to picture pixels: a 10 mm box on a 500 pixel picture puts x = 2 mm at 100.
int PixelX(double x) {
  return RoundHalfEven(x * Image1.Width / BoxDimX);
}
int PixelZ(double z) {
  return RoundHalfEven(z * Image1.Height / BoxDimZ);
}
} // namespace

void ClearMeshDrawing() {
  MeshDrawing.clear();
}

void DrawMeshLineX(const TMyShape& shape, double c, TColor color) {
  const int x = PixelX(c);
  MeshDrawing.push_back(
      {TMeshStroke::TKind::Line, x, PixelZ(shape.Posy), x, PixelZ(shape.Posy + shape.Dimz), color});
}

void DrawMeshLineZ(const TMyShape& shape, double c, TColor color) {
  const int z = PixelZ(c);
  MeshDrawing.push_back(
      {TMeshStroke::TKind::Line, PixelX(shape.Posx), z, PixelX(shape.Posx + shape.Dimx), z, color});
}

void DrawMeshCell(double x0, double x1, double z0, double z1, TColor color) {
  MeshDrawing.push_back(
      {TMeshStroke::TKind::Rectangle, PixelX(x0), PixelZ(z0), PixelX(x1), PixelZ(z1), color});
}

} // namespace quelmar
