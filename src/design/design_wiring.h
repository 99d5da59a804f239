// What the design subsystem installs into the layers below it when a program starts, with or
// without windows: the acoustic material documents of the data browser (a project's linked
// variables must be there for a run without windows too) and their save offer before New and
// Open, the project's load commands, the interpolation settings the project keeps and the
// adaptive sweep it starts, the variable sheet and the macro model, and the stop of an
// optimisation or a batch around an aborted computation.
#pragma once

#include <vector>

#include "project/closing_flow.h"

namespace quelmar {

void InstallDesignWiring();

// The material windows with unsaved changes, in list order, each with its Save As.
std::vector<TUnsavedDocument> UnsavedMaterialDocuments();

} // namespace quelmar
