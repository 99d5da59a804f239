// What every program installs around the core before it opens or computes a project, with or
// without windows: the network-data store behind the solver driver with the Touchstone base
// name of the substrate window, the results rebuild of an opened project, the editor's count of
// conductor levels after a layout is loaded (what the editor's redraw does once the editor
// exists), the asymptotic-information side file of saving and opening, and the message log as
// the mesher's log. The desktop program adds its windows on top.
#pragma once

namespace quelmar {

void InstallCoreWiring();

// NumConductorLevels: the deepest level that holds a shape or that an active brick controls.
void CountConductorLevels();

} // namespace quelmar
