// The layouts the editor benchmarks draw and snapshot: small rectangles and 50-vertex polygons
// (regular) scattered over a 10 mm box on the editor's current level, with the
// expression texts a parametric layout carries. Deterministic (fixed seed).
#pragma once

#include <cmath>
#include <memory>
#include <random>

#include "layout/shape.h"
#include "layout/state.h"

namespace quelmar {

inline void MakeEditorBenchLayout(int rectangles, int polygons, int vertices) {
  ListaOggetti.clear();
  ListaPorte.clear();
  BoxDimX = BoxDimZ = 0.01;
  std::mt19937 random(1234);
  // Sizes of 0.02 to 0.12 mm: 10,000 rectangles cover the box about once, as a real layout would.
  std::uniform_real_distribution<double> at(0.0, 0.0098), size(2e-5, 1.2e-4);
  for (int i = 0; i < rectangles; ++i) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = at(random);
    s->Posy = at(random);
    s->Dimx = size(random);
    s->Dimz = size(random);
    s->AssignItsRect();
    s->PosxExp = "x0+" + std::to_string(i);
    s->DLayer = CurrentDLayer;
    ListaOggetti.push_back(std::move(s));
  }
  const double pi = std::acos(-1.0);
  for (int i = 0; i < polygons; ++i) {
    auto s = std::make_unique<TMyShape>();
    const double cx = at(random), cz = at(random), r = size(random);
    TRealPointArray points(static_cast<std::size_t>(vertices));
    for (int k = 0; k < vertices; ++k)
      points[static_cast<std::size_t>(k)] = {cx + r * std::cos(2 * pi * k / vertices),
                                             cz + r * std::sin(2 * pi * k / vertices)};
    s->SetShape(TNewShapeType::stNPolygon);
    s->AssignRPoints(points.data(), vertices, 1.0, 1.0);
    s->SetFittingRect();
    s->DLayer = CurrentDLayer;
    ListaOggetti.push_back(std::move(s));
  }
}

} // namespace quelmar
