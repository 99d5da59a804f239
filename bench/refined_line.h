// The 10 mm through line with its standards on a 0.635 mm substrate of relative permittivity 10.2,
// meshed with a given cell for the sweep benchmarks, or as a stripline: the same strip halfway
// between the box's floor and lid 2.5 mm apart, in a dielectric of relative permittivity 2.2 that
// fills the box. Header-only, for the benchmark programs.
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
// 16 x 16; `stripline`: the stripline's stack instead of the microstrip's; `lossless`: a strip
// without resistance (copper otherwise). Returns N.
inline int BuildRefinedLine(double cell, int points, const std::filesystem::path& folder,
                            bool suggestedModes = false, bool stripline = false, bool lossless = false) {
  constexpr double mm = 1e-3;
  InitSolverDefaults();
  SetUnattended(true);
  FmEvents.Memo1.Lines.Clear();
  ProjectFileName = (folder / "line.kvx").string();
  DataFileName = (folder / "line.dat").string();
  if (stripline)
    SetMicrostripStack(1.25 * mm,
                       1.25 * mm); // layers 2 to 4 (substrate, 10 nm strip layer, cover): one dielectric
  else
    SetMicrostripStack(0.635 * mm, 3 * mm);
  EditLayerStack([&](TLayerStack& ls) {
    for (std::size_t l = 1; l <= 5; ++l) {
      const bool filled = stripline ? (l >= 2 && l <= 4) : l == 2;
      ls.EpsLayer[l] = {filled ? (stripline ? 2.2 : 10.2) : 1.0, 0}, ls.MuLayer[l] = {1, 0};
    }
    ls.NfFactorLayer.fill(1);
  });
  MeshLineSweep(cell, points, 1 + 5.0 * (points - 1), lossless ? 0.0 : 1.7e-8);
  if (suggestedModes) {
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = std::max(SuggestedModesX, 16);
      mc.MMax = std::max(SuggestedModesZ, 16);
    });
  }
  return MainUnknowns();
}

} // namespace quelmar
