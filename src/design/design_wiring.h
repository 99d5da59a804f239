// What the design subsystem installs into the layers below it when a program starts, with or
// without windows: the acoustic material documents of the data browser (a project's linked
// variables must be there for a run without windows too), the variable sheet and the macro
// model, and the stop of an optimisation or a batch around an aborted computation. Its part of
// the project services is in design_project_parts.h.
#pragma once

#include "design/design_project_parts.h"

namespace quelmar {

void InstallDesignWiring();

} // namespace quelmar
