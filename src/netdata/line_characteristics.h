// Characteristic impedance Zo [ohm] and propagation term gamma [1/m] (its real part is the
// phase constant of a lossless line) of the feeding lines from a side's calibration standard:
// a 2-port standard for one line, a 2m-port standard for m coupled lines (pairs: row 2j at
// the wall, 2j+1 at the far end). length [m] is the line length the standard describes, k0
// [rad/m] the free-space wavenumber, f [GHz] appears only in the texts. Results come back
// with a warning or error text for the caller to show; nothing is thrown.
#pragma once

#include <string>

#include "numerics/complex_matrix.h"

namespace quelmar {

// One line. warning is assigned only when there is something to report (the caller clears
// it); the last assigned text remains.
void DeembedLineParameters(PComplexMatrix Y, double length, double k0, double f, Complesso& Zo,
                           Complesso& gamma, std::string& warning);

// m = size/2 coupled lines by two eigenproblems; Zo and gamma (m entries each, allocated by
// the caller) are each sorted ascending by real part, independently of each other. error is
// cleared at the start; after a failed eigenproblem its results are left as they were.
void LineCharacteristic(PComplexMatrix Y, int size, double length, double k0, double f, PComplexArray Zo,
                        PComplexArray gamma, std::string& error);

} // namespace quelmar
