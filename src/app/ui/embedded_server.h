// The embedded road ("-EMBEDDING"): the program serves one automation host on the user's D-Bus
// session bus and shows no window, with or without a display. Every question takes its
// unattended answer; the program ends when its host releases the object or leaves the bus.
#pragma once

namespace quelmar {

// Runs the server until the host is gone; 0 then, 2 when the session bus cannot be reached or
// the service cannot be registered.
int RunEmbeddedServer(int& argc, char** argv);

} // namespace quelmar
