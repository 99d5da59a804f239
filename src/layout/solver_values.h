// The solver settings and run flags that the layout model and the mesher read or write: the layer
// stack (layers numbered 1..NSubs, arrays indexed by layer number, element 0 unused), the lateral
// wall kinds, the sweep limits and the run-state flags. Defined here because the layout library
// sits below the solver; the solver uses these same objects. Start-up values are the defaults.
#pragma once

#include <array>

namespace quelmar {

extern int NSubs;                       // number of layers, 5..50
extern std::array<double, 51> HLayer;   // [m] thickness by layer number
extern std::array<int, 51> NfyLayer;    // vertical sub-sections by layer number, >= 1
extern int NumConductorLevels;
extern bool RightWallPMC;
extern bool LowerWallPMC;
extern bool AbortRequested;
extern double FMinGHz;  // [GHz]
extern double FMaxGHz;  // [GHz]
extern bool ResultsFromFile;
extern int ResultFrequencyCount;
extern bool ActiveBrickPresent;
extern bool MaterialExpressionsUsed;
extern double HStdBoxSize;  // [m]
extern double VStdBoxSize;  // [m]

}  // namespace quelmar
