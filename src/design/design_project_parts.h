// The design subsystem's part of the project services: the materials' save offer before New and
// Open, the windows a new project resets, the optimiser's box after an open and the project's
// load commands, served by the data browser. The interpolation settings, the adaptive sweep and
// the variable sheet are FmInterpolate's and VariablesSheet's own.
#pragma once

#include <vector>

#include "project/closing_flow.h"

namespace quelmar {

class SolverSectionHost;

// The material windows with unsaved changes, in list order, each with its Save As.
std::vector<TUnsavedDocument> UnsavedMaterialDocuments();
// Before New and Open each unsaved material is offered for saving.
void SaveModifiedMaterials();
// New and Open: traces, data sources, TE10 boxes, every document window, the interpolation
// settings, the tuner's panels and the macro model of the previous project go.
void ResetDesignWindows();
// An opened layout: the optimiser's "Optimize Macromodel" box follows the project.
void DesignLayoutLoaded();
// The solver section's load commands: a data source, script, macro model, medium or material the
// project names is read and listed in the data browser.
SolverSectionHost& DesignSectionHost();

} // namespace quelmar
