// Shapes and stacks shared by the matrix-fill tests: a resistive rectangle added to the global
// shape list, and the general two-level stack (six layers, levels with three and two unequal
// sub-sections, a lossy substrate). Work on the global project state; lengths in metres.
#pragma once

#include <cstddef>
#include <memory>

#include "layer_stack_edit.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// A copper-resistivity rectangle at (x, z), dx by dz, on layer dLayer, meshed with cells of
// `cell`; appended to ListaOggetti, which keeps it.
inline TMyShape& AddResistiveRect(double x, double z, double dx, double dz, int dLayer, double cell) {
  auto s = std::make_unique<TMyShape>();
  s->Posx = x, s->Posy = z, s->Dimx = dx, s->Dimz = dz;
  s->BorderxL = x, s->BorderxR = x + dx, s->BorderyT = z, s->BorderyB = z + dz;
  s->FracLambdax = s->FracLambdaz = cell;
  s->BorderRatiox = s->BorderRatioz = 20;
  s->Resistivity = 1.7e-8;
  s->DLayer = dLayer;
  s->AssignItsRect();
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

// Six layers; level 1 lies on layer 4 (three sub-sections), level 2 on layer 3 (two).
inline void SetTwoLevelStack() {
  constexpr double mm = 1e-3;
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6, NumConductorLevels = 2, Mode25D = false; });
  const double h[] = {1, 0.5, 0.3, 0.2, 2, 1}, eps[] = {1, 4.4, 3, 2, 1, 1};
  for (int l = 1; l <= 6; ++l) {
    const std::size_t i = static_cast<std::size_t>(l);
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer[i] = h[l - 1] * mm;
      ls.EpsLayer[i] = {eps[l - 1], l == 2 ? -0.08 : 0.0};
      ls.NfyLayer[i] = 1, ls.NfFactorLayer[i] = 1;
    });
  }
  EditLayerStack([&](TLayerStack& ls) {
    ls.NfyLayer[4] = 3, ls.NfFactorLayer[4] = 0.3;
    ls.NfyLayer[3] = 2, ls.NfFactorLayer[3] = 0.5;
  });
}

} // namespace quelmar
