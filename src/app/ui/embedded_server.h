// The embedded road ("-EMBEDDING"): the program serves one automation host on the user's D-Bus
// session bus. With a display the program's windows exist but stay hidden until the host opens
// the server's editor; without one no window is made and opening the editor is refused. Every
// question takes its unattended answer, except while the user works in the server's editor.
// The program ends when its host releases the object or leaves the bus.
#pragma once

#include <vector>

#include "frame/ui/window_frame.h"

namespace quelmar {

// Runs the server until the host is gone; 0 then, 2 when the session bus cannot be reached or
// the service cannot be registered. `installers` make the subsystems' windows (with a display).
int RunEmbeddedServer(int& argc, char** argv, const std::vector<WindowInstaller>& installers = {});

// Shows the server's editor and runs the event loop (host calls are served meanwhile) until the
// user chooses "Cl&ose Server Editor" or the program is ending. The user answers the questions
// asked meanwhile.
bool WaitForServerEditor();

} // namespace quelmar
