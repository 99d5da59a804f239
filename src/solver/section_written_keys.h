// The keys the solver-settings writer puts into every section it writes, whatever the project
// holds: the sweep and mode counts, six per layer, the waveguide and standard box sizes, the
// option words, the calibration checks, the version and the adaptive sweep's settings, and the
// excitation of each port. A file of the current format that lacks the last of them was cut short.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quelmar {

// The keys in the writer's order and spelling, each up to and including its "=" (the writer's
// "//Options= " is "//Options="), for a stack of nSubs layers (at most MaxLayers written) and
// portCount ports. The section's reader compares keys upper-cased.
std::vector<std::string> AlwaysWrittenSectionKeys(int nSubs, std::size_t portCount);

} // namespace quelmar
