// The solved run a finished run leaves for the field views, made in one step from the run's own
// mesh, numbering, ports, stack and the results its store holds.
#pragma once

#include "layout/cells.h"
#include "netdata/solved_run.h"
#include "solver/numbering.h"
#include "solver_settings/dielectric_stack.h"

namespace quelmar {

class TRunStore;

// The structure's values besides its mesh and stack that the views draw with.
struct TSolvedRunStructure {
  double BoxDimX = 0, BoxDimZ = 0; // [m]
  bool Mode25D = false;
  bool SenseLayerOn = false;
  double SenseLayerResistivity = 0; // [ohm m]
  int NumConductorLevels = 0;
  bool AsymptoticAvailable = false;
  double FAsymp = 0; // [GHz]
};

// `unknowns`: the main structure's unknown count, the length of every stored current vector;
// `ports`: the structure's ports in the store's order.
TSolvedRun SolvedRunOf(const TMesh& mesh, const TUnknownNumbering& numbering, int unknowns,
                       const TPortList& ports, const TLayerStack& stack, const TSolvedRunStructure& structure,
                       const TRunStore& store);

} // namespace quelmar
