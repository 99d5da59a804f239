/*
 * Finds the highest level in one pass over the shapes and updates the program's level counts from
 * it.
 */
#include "layout/conductor_levels.h"

#include <algorithm>
#include <cmath>

#include "layout/shape.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

int ConductorLevelsOf(const TShapeList& shapes, int nSubs) {
  int levels = 1;
  for (const auto& ps : shapes) {
    const TMyShape& s = *ps;
    // With nSubs = 6, a shape on DLayer 2 gives level 3.
    levels = std::max(levels, nSubs - s.DLayer - 1);
    if (s.Active() && std::abs(s.gm) > 1e-9) levels = std::max(levels, s.ctrlLayer);
  }
  return levels;
}

void UpdateConductorLevels() {
  NumConductorLevels = ConductorLevelsOf(ListaOggetti, NSubs);
  // Never lowered here, even when removing shapes has reduced NumConductorLevels.
  NumEditLevels = std::max(NumEditLevels, NumConductorLevels);
}

} // namespace quelmar
