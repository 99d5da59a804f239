// The frame's own long-lived windows: the main window, the preferences window, the message log
// window (in the main window's MDI area) and the progress window, with the commands that show
// them. Installed first, so every other subsystem's windows can use them.
#pragma once

#include "frame/ui/window_frame.h"

namespace quelmar {

void InstallAppWindows(WindowFrame& frame);

} // namespace quelmar
