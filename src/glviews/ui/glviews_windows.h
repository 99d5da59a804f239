// Installs the OpenGL views with the frame: the far-field and rendered-view documents of the
// data browser, the animation window (long-lived, "&Animation window") and the project save's
// writing of the animation beside the project.
#pragma once

namespace quelmar {

class WindowFrame;

void InstallGlviewsWindows(WindowFrame& frame);

} // namespace quelmar
