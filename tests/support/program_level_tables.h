// The level tables of the program's stack, conductor levels and 2.5D mode as a test or a
// benchmark has set them; a run takes its own from its input instead.
#pragma once

#include "layout/state.h"
#include "solver/numbering.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

inline TLevelTables ProgramLevelTables() {
  return LevelTablesOf(LayerStack, NumConductorLevels, Mode25D);
}

} // namespace quelmar
