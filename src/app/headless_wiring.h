// What the headless program installs around the core before it runs the command line: the
// network-data store behind the solver driver with the Touchstone base name of the substrate
// window, the results rebuild of an opened project, and the editor's count of conductor levels
// after a layout is loaded (what the editor's redraw does in the desktop program).
#pragma once

#include <string>

namespace quelmar {

void InstallHeadlessWiring();

// NumConductorLevels: the deepest level that holds a shape or that an active brick controls.
void CountConductorLevels();

} // namespace quelmar
