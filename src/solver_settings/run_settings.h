// The solver's settings as values: the frequency plan, the box-mode counts, the enclosure walls
// and the options, and TRunSettings that holds them. The program's own settings and their doors
// are in solver_state.h; this header names no program-wide state. Frequencies in GHz.
#pragma once

#include <vector>

namespace quelmar {

// The frequencies a run computes: the even sweep FMinGHz..FMaxGHz in NStep points, or the user's
// own list when the analysis settings choose it.
struct TFrequencyPlan {
  double FMinGHz = 1.0;                  // [GHz] first frequency of the sweep
  double FMaxGHz = 2.0;                  // [GHz] last frequency; also the upper limit of the cutoff lists
  int NStep = 0;                         // number of frequency points
  std::vector<double> UserFrequencyList; // [GHz] the user's own list of frequencies
};
// The box modes a run sums, and those it sums exactly while the asymptotic tail stands in for the
// rest.
struct TModeCounts {
  int NMax = 0;    // box modes along x
  int MMax = 0;    // box modes along z
  int NMaxApp = 0; // x modes summed exactly while the asymptotic approximation is in use
  int MMaxApp = 0; // z counterpart of NMaxApp
};

// Stack ends: conductor (Closed), approximately open (Open, 377 ohm), magnetic (PMC), or none of
// them: the end layer continues as an infinite waveguide. The stack model takes the conductor
// first, then the magnetic wall, then the open end.
// Lateral walls x = a (Right) and z = b (Lower): conductor, magnetic, or symmetry plane (magnetic
// flag and symmetry flag both set). The symmetry flag is only meaningful with the magnetic flag.
struct TEnclosureWalls {
  bool TopWallClosed = false;
  bool TopWallOpen = false;
  bool TopWallPMC = false;
  bool BottomWallClosed = false;
  bool BottomWallOpen = false;
  bool BottomWallPMC = false;
  bool RightWallPMC = false;
  bool RightWallSymmetry = false;
  bool LowerWallPMC = false;
  bool LowerWallSymmetry = false;
};

struct TSolverOptions {
  bool DeembedOn = false;          // de-embed the sides with ports through their standards
  bool AsymptoticOn = false;       // sum the high box modes through the asymptotic tail
  bool KeepAsymptoticInfo = false; // keep the asymptotic matrices with the project
  // Limit on Im of a layer's electrical thickness, in (0, 20). Every session starts at 3: a
  // headless run must not see 0, which would clamp every evanescent mode's line to zero length.
  double EvanescentFactor = 3.0;
};

// What a run reads of the settings: captured once at its start and handed down by const
// reference, so that an edit during the run reaches the next run only.
struct TRunSettings {
  TFrequencyPlan plan;
  TModeCounts modes;
  TEnclosureWalls walls;
  TSolverOptions options;
};

} // namespace quelmar
