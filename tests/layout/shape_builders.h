// Builders of the rectangles the layout, mesher and de-embedding tests work on. Coordinates and
// lengths in metres (box coordinates); a shape placed by a builder belongs to ListaOggetti, which
// the fixture clears before each test.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "layout/shape.h"
#include "layout/state.h"

namespace quelmar {

// A rectangle with its four outline points, not yet placed in any list.
inline std::unique_ptr<TMyShape> MakeRectShape(double x, double z, double dx, double dz) {
  auto s = std::make_unique<TMyShape>();
  s->Posx = x;
  s->Posy = z;
  s->Dimx = dx;
  s->Dimz = dz;
  s->AssignItsRect();
  return s;
}

// A rectangle on interface dLayer appended to ListaOggetti.
inline TMyShape& AddRectShape(double x, double z, double dx, double dz, int dLayer) {
  auto s = MakeRectShape(x, z, dx, dz);
  s->DLayer = dLayer;
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

// A test conductor's mesh settings: target cell lengths [m], edge cells of box / BorderRatio (used
// where edge refinement is on), resistivity [ohm m] (0: lossless).
struct TestMesh {
  double CellX = 0;
  double CellZ = 0;
  double BorderRatio = 0;
  double Resistivity = 0;
};

// A conductor rectangle for the mesher: a rectangle on interface dLayer with its edge lines on
// its outline and the given mesh settings, appended to ListaOggetti.
inline TMyShape& AddMeshRect(double x, double z, double dx, double dz, int dLayer, const TestMesh& mesh) {
  TMyShape& s = AddRectShape(x, z, dx, dz, dLayer);
  s.BorderxL = x;
  s.BorderxR = x + dx;
  s.BorderyT = z;
  s.BorderyB = z + dz;
  s.FracLambdax = mesh.CellX;
  s.FracLambdaz = mesh.CellZ;
  s.BorderRatiox = s.BorderRatioz = mesh.BorderRatio;
  s.Resistivity = mesh.Resistivity;
  return s;
}

// A conductor polygon for the mesher from vertices given in millimetres, on interface dLayer with
// the given mesh settings (its left edge line on its outline), appended to ListaOggetti.
inline TMyShape& AddMeshPolygon(std::vector<TRealPoint> pointsMm, int dLayer, const TestMesh& mesh) {
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  for (TRealPoint& p : pointsMm)
    p = {p.x * 1e-3, p.y * 1e-3};
  s->AssignRPoints(pointsMm.data(), static_cast<int>(pointsMm.size()), 1e5, 1e5);
  s->SetFittingRect();
  s->BorderxL = s->Posx;
  s->FracLambdax = mesh.CellX;
  s->FracLambdaz = mesh.CellZ;
  s->BorderRatiox = s->BorderRatioz = mesh.BorderRatio;
  s->Resistivity = mesh.Resistivity;
  s->DLayer = dLayer;
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

} // namespace quelmar
