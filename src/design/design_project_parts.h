// The design subsystem's part of the project services: the save offer of circuits, SPICE models
// and materials before New and Open, the windows a new project resets, the optimiser's box after an open and
// the project's load commands, served by the data browser. The interpolation settings, the adaptive sweep and
// the variable sheet are FmInterpolate's and VariablesSheet's own.
#pragma once

#include <vector>

#include "project/closing_flow.h"
#include "project/project_services.h"

namespace quelmar {

class SolverSectionHost;

// The circuit windows, then the SPICE model windows, then the material windows with unsaved
// changes, each kind in list order, each with the save its question offers.
std::vector<TUnsavedDocument> UnsavedDocumentsOfWindows();
// Before New and Open each of them is offered for saving.
void SaveModifiedDocuments();
// New and Open: traces, data sources, TE10 boxes, every document window, the interpolation
// settings, the tuner's panels and the macro model of the previous project go.
void ResetDesignWindows();
// An opened layout: the optimiser's "Optimize Macromodel" box follows the project.
void DesignLayoutLoaded();
// The material windows that hold a link, in list order.
std::vector<TAcousticMaterialLink> AcousticMaterialLinksOfWindows();
// The solver section's load commands: a data source, script, macro model, medium or material the
// project names is read and listed in the data browser.
SolverSectionHost& DesignSectionHost();

} // namespace quelmar
