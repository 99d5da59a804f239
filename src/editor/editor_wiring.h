// What the editor installs into the layers below it when a program starts: the editor as the
// layout's redraw and shape-release services and as the project's loaded-layout step.
#pragma once

namespace quelmar {

// Creates the editor's model when nobody did yet.
void InstallEditorWiring();

} // namespace quelmar
