// What every program installs around the core before it opens or computes a project, with or
// without windows: the network-data store behind the solver driver with the Touchstone base
// name of the substrate window, the results rebuild of an opened project, the editor's model
// (which draws every loaded layout and counts its conductor levels), the asymptotic-information
// side file of saving and opening, and the message log as the mesher's log. The desktop program
// adds its windows on top.
#pragma once

namespace quelmar {

void InstallCoreWiring();

} // namespace quelmar
