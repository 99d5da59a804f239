// What every program installs around the core before it opens or computes a project, with or
// without windows: the network-data store behind the solver driver with the Touchstone base
// name of the substrate window, the editor's model (which draws every loaded layout and counts
// its conductor levels), the message log as the mesher's log, and the program's project services
// (program_project_services.h) as what opening and saving reach. The desktop program adds its
// windows on top.
#pragma once

namespace quelmar {

void InstallCoreWiring();

} // namespace quelmar
