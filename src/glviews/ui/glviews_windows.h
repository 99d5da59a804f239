// Installs the OpenGL views with the frame: the far-field and rendered-view documents of the
// data browser and the animation window (long-lived, "&Animation window"). Their part of the
// project services: a new project's rendered view and the animation saved beside the project;
// before the installation none of them does anything.
#pragma once

#include <string>

namespace quelmar {

class WindowFrame;

void InstallGlviewsWindows(WindowFrame& frame);

// A new project's rendered 3D view, added to the data browser at the main window's top right.
void AddNewProjectRenderedView();
// Frames not yet stored beside the project, and writing them: a failure is logged and leaves
// them unsaved.
bool ProjectAnimationPending();
bool SaveProjectAnimation(const std::string& aviName);

} // namespace quelmar
