// What the editor installs into the layers below it when a program starts: its model and the
// preferences it applies. Its part of the layout services is FmEditShape's redraw, shape release,
// port-list refresh and port dialog and the status text below; its part of the project services
// is FmEditShape.LayoutLoaded and the result commands below.
#pragma once

#include <string>

namespace quelmar {

// Creates the editor's model when nobody did yet.
void InstallEditorWiring();
// After an open, the commands that show results go off until a run or a rebuild gives them
// something to show.
void DisableEditorResultCommands();
// The editor's status bar, panel 1.
void ShowEditorStatus(const std::string& text);

} // namespace quelmar
