// What the matrix-fill benchmarks share: a resistive 7.5 x 5.5 mm patch on the single conductor
// level of a five-layer stack (lid 1 mm, substrate 0.635 mm eps 9.8, 10 um conductor layer, air
// 2 mm, lid 1 mm) in a 10 x 10 mm box, meshed into the main structure. Works on the global
// project state; lengths in metres.
#pragma once

#include <cstddef>
#include <memory>

#include "../tests/support/layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar::bench {

// Empties the shapes and ports and sets the 10 x 10 mm box and its drawing grid.
inline void SetPatchBox() {
  constexpr double mm = 1e-3;
  ListaOggetti.clear();
  ListaPorte.clear();
  BoxDimX = BoxDimZ = 10 * mm;
  GridX = GridZ = 100;
  FitInGrid = false;
  LengthUnit = mm;
  Mode25D = false;
  FileVersion = 15;
  BandMax = 1000;
}

// The five layers, one sub-level each; substrateEpsIm is the imaginary part of the substrate's
// relative permittivity (negative for a lossy one).
inline void SetPatchStack(double substrateEpsIm) {
  constexpr double mm = 1e-3;
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
  NumConductorLevels = 1;
  const double h[] = {1, 0.635, 0.01, 2, 1}, eps[] = {1, 9.8, 1, 1, 1};
  for (int l = 1; l <= 5; ++l) {
    const std::size_t i = static_cast<std::size_t>(l);
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer[i] = h[l - 1] * mm;
      ls.EpsLayer[i] = {eps[l - 1], l == 2 ? substrateEpsIm : 0.0};
      ls.MuLayer[i] = {1, 0};
      ls.NfyLayer[i] = 1;
      ls.NfFactorLayer[i] = 1;
    });
  }
}

// Adds the patch with cells of `cell` [m] and meshes the structure.
inline void MeshPatch(double cell) {
  constexpr double mm = 1e-3;
  auto s = std::make_unique<TMyShape>();
  s->Posx = 1.25 * mm, s->Posy = 2 * mm, s->Dimx = 7.5 * mm, s->Dimz = 5.5 * mm;
  s->BorderxL = s->Posx, s->BorderxR = s->Posx + s->Dimx;
  s->BorderyT = s->Posy, s->BorderyB = s->Posy + s->Dimz;
  s->FracLambdax = s->FracLambdaz = cell;
  s->BorderRatiox = s->BorderRatioz = 20;
  s->Resistivity = 1.7e-8;
  s->DLayer = 3;
  s->AssignItsRect();
  ListaOggetti.push_back(std::move(s));
  MeshLayout();
}

} // namespace quelmar::bench
