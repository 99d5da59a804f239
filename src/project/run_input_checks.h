// The values a computation cannot start from, checked before anything is meshed or solved: a
// sweep whose frequencies are not positive numbers of GHz (a file may carry a negative start,
// an infinity or a not-a-number, which its reading keeps), a stepped sweep without points or
// running downwards, and sizes of the box, the layers, the shapes and the de-embedding lengths
// that are negative or not finite. Lengths in metres, frequencies in GHz.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

// The reason the present project cannot be computed, as a message for the user; empty when it
// can. `ownFrequencyList`: the run takes its frequencies from UserFrequencyList (the frequency
// list box, the design tools, an automation host) instead of FMinGHz, FMaxGHz and NStep.
std::string RunInputFault(bool ownFrequencyList);

// Values a run can start from but whose results need a second look, one message-log line each:
// in 3D mode, conductors on neighbouring layers that overlap (a via and what it joins: the via
// may not connect at all, see run_input_checks.cpp), one line for all such layers; a substrate (a
// layer with a thickness that holds no conductor; 2.5D path layers and the sense layer are thin
// by design) thinner than a thousandth of the box's shorter side, most likely typed in another
// unit than the project's length unit.
std::vector<std::string> RunInputWarnings();

} // namespace quelmar
