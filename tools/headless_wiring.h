// What the headless program installs around the core before it runs the command line: the
// network-data store behind the solver driver, the message log behind the layout's log and the
// dialogs' unattended answers, and project open and save over the project file writers. Open
// and save here read and write the project file itself (geometry and solver settings, written
// atomically); the side-file handling of the project layer replaces them once it is linked in.
#pragma once

#include <string>

namespace quelmar {

void InstallHeadlessWiring();

// The project file as the writers produce it; false with FileErrorText set on failure.
bool HeadlessOpenProject(const std::string& fileName);
bool HeadlessSaveProject(const std::string& fileName);

}  // namespace quelmar
