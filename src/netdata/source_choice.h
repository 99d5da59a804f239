// The network data a post-processing window works on, as its "data source" list chooses it:
// item 0 the current simulation (raw, or de-embedded through the export road into
// ListCalibratedMatrices), item i >= 1 external data source i - 1 of the store. The matrices
// are admittances [S] at frequencies [GHz]; the lists are borrowed from the store.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"

namespace quelmar {

// What the post-processing windows ask of later layers (installed by the core wiring).
struct TNetdataServices {
  // The state of the windows and run modes the export road reads (automatic sides ...).
  std::function<ExportEnvironment()> ExportEnvironmentNow;
  // The interpolation options' "Do not use SVD": the model extraction's fits by Gauss-Jordan only.
  std::function<bool()> FitWithoutSvd;
};
extern TNetdataServices NetdataServices;

struct TChosenData {
  bool Available = false; // false: item 0 without current results, or an item out of range
  bool OutOfDate = false; // item 0 refused for results computed before the last edit (ResultsOutOfDateText)
  const MatrixList* Matrices = nullptr;
  const std::vector<double>* Frequencies = nullptr;
  int Ports = 0;
};

// deEmbedded: the window's "De-Embedded" box is checked (used when de-embedding data exist);
// toPort: the de-embedded results are referred to the ports.
TChosenData ChosenSourceData(int item, bool deEmbedded, bool toPort = false);

// The "De-Embedded" box may be used: item 0 with standards for every side that needs them.
bool DeembedBoxUsable(int item);

} // namespace quelmar
