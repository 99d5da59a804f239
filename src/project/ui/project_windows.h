// Registers the substrate window and the project's dialogs with the desktop frame: their
// creation among the long-lived windows, the frame's "&Analysis and subs. Settings" command, and
// the substrate window's modal display and layer dialogs as its services.
#pragma once

namespace quelmar {

class WindowFrame;

void InstallProjectWindows(WindowFrame& frame);

} // namespace quelmar
