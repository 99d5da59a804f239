/*
 * Turns a window's data-source choice into borrowed pointers to matrices and frequencies plus a
 * port count. Item 0 is served only while the stored simulation results are current, and
 * de-embedding is computed anew on each call. Other items point straight into the external source
 * list.
 */
#include "netdata/source_choice.h"

#include "netdata/data_browser.h"
#include "netdata/stored_results.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TNetdataServices NetdataServices;

TChosenData ChosenSourceData(int item, bool deEmbedded, bool toPort) {
  TChosenData d;
  if (item == 0) {
    // Results computed before the last edit of the structure or the band are no one's to work on.
    const TStoredResults held = StoredSimulationResults();
    d.OutOfDate = held == TStoredResults::OutOfDate;
    if (held != TStoredResults::Current) return d;
    const ExportEnvironment env =
        NetdataServices.ExportEnvironmentNow ? NetdataServices.ExportEnvironmentNow() : ExportEnvironment();
    const ExportInputs inputs = CurrentExportInputs(env);
    d.Ports = inputs.Setup.n;
    d.Frequencies = &FrequencyList;
    if (deEmbedded && deembAvailable()) {
      // The export appends to this list, so it must be emptied first or matrices of an earlier
      // choice would stay ahead of the new ones.
      ClearCalibratedMatrices();
      ExportTouchstone("", true, toPort, false, static_cast<int>(ExportKind::Y), 0.0, false, inputs);
      d.Matrices = &ListCalibratedMatrices;
    } else {
      d.Matrices = &ListRawMatrices;
    }
    d.Available = true;
    return d;
  }
  const std::size_t k = static_cast<std::size_t>(item - 1);
  if (item < 1 || k >= ExtDataSources.size()) return d;
  // These pointers reach into a vector's element: adding or removing a source can leave them
  // dangling.
  d.Matrices = &ExtDataSources[k].Matrices;
  d.Frequencies = &ExtDataSources[k].Frequencies;
  d.Ports = ExtDataSources[k].PortCount;
  d.Available = true;
  return d;
}

bool DeembedBoxUsable(int item) {
  return item == 0 && deembAvailable();
}

} // namespace quelmar
