// The user's excitation of a port (the amplitude and phase expressions the current and far-field
// views combine the port's currents with), which the project file keeps.
#pragma once

#include <string>

namespace quelmar {

class TEdgePort;

// A change marks the project modified and keeps the results, which an excitation only combines.
void SetPortExcitation(TEdgePort& port, const std::string& amplitude, const std::string& phase);

} // namespace quelmar
