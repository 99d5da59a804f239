// The solver settings and run flags that the layout model and the mesher read or write (layer
// stack, lateral walls, sweep limits, abort flag). They are the solver's own globals, kept in
// the solver-settings library below the layout library.
#pragma once

#include "solver_settings/solver_state.h"
