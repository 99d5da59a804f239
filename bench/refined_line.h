// The 10 mm through line with its standards on a 0.635 mm substrate of relative permittivity 10.2,
// meshed with a given cell for the sweep benchmarks: header-only, for the benchmark programs.
#pragma once

#include <algorithm>
#include <filesystem>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"

#include "../tests/solver/meshed_structures.h"
#include "../tests/support/layer_stack_edit.h"

namespace quelmar {

// The line meshed with `cell` [m], swept over `points` frequencies with its project files in
// `folder`; `suggestedModes`: the mode counts the mesh suggests, as a "/R" run takes them, else
// 16 x 16. Returns N.
inline int BuildRefinedLine(double cell, int points, const std::filesystem::path& folder,
                            bool suggestedModes = false) {
  constexpr double mm = 1e-3;
  InitSolverDefaults();
  SetUnattended(true);
  FmEvents.Memo1.Lines.Clear();
  ProjectFileName = (folder / "line.kvx").string();
  DataFileName = (folder / "line.dat").string();
  SetMicrostripStack(0.635 * mm, 3 * mm);
  EditLayerStack([&](TLayerStack& ls) {
    for (std::size_t l = 1; l <= 5; ++l)
      ls.EpsLayer[l] = {l == 2 ? 10.2 : 1.0, 0}, ls.MuLayer[l] = {1, 0};
    ls.NfFactorLayer.fill(1);
  });
  MeshLineSweep(cell, points, 1 + 5.0 * (points - 1));
  if (suggestedModes) {
    NMax = std::max(SuggestedModesX, 16);
    MMax = std::max(SuggestedModesZ, 16);
  }
  return MainUnknowns();
}

} // namespace quelmar
