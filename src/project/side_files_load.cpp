#include "project/side_files_load.h"

#include <algorithm>
#include <exception>

#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/run_input_checks.h"
#include "project/stored_frequencies.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "solver/current_file.h"
#include "solver/simulation_driver.h"
#include "solver_settings/layer_values.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool RebuildStoredResults(TComputationHost& host) {
  // Results of a layer value no frequency can be computed with (one the stack's fields are
  // undefined for, a negative loss) are none, whichever program stored them (a run refuses such a
  // value before it starts).
  if (const TLayerValueFault fault = ConstantLayerValueFault(LayerStack, EnclosureWalls); !fault.empty()) {
    LogAdd("Error: " + fault.what + " (" + fault.why + "): the stored results are not loaded");
    return false;
  }
  // Nor are results of a structure whose port stands off its wall: the mesh gives it no cell.
  if (const auto off = EdgePortsOffTheirWalls(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ); !off.empty()) {
    LogAdd("Error: " + PortsOffTheirWallsWords(off) + ": the stored results are not loaded");
    return false;
  }
  // The results file holds no frequency: each result is rebuilt at the one the project names for
  // it, which must be one the results were computed at.
  if (const std::string fault = OpenProjectStoredFrequenciesFault(DataForm.EOutFileName); !fault.empty()) {
    LogAdd(fault);
    return false;
  }
  bool ok = false;
  try {
    host.MeshStructure(true);
    host.GenerateDeEmbedStd();
    TRunInput rebuild = ProgramRunInput();
    rebuild.ResultsFromFile = true;
    // The results file holds the frequencies the project names for it, which a sweep of the
    // user's list that was cut short does not share with the list.
    rebuild.settings.plan.UserFrequencyList = ProjectSolverData.StoreFrequencies;
    rebuild.resultsStamp = ProjectRunOutputs.ResultsStamp;
    // A results file that does not belong to the project (another mesh, other ports) leaves no
    // results; the run has logged why.
    ok = host.RunEmSimulation(rebuild).ResultsAvailable;
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: the stored results could not be rebuilt: ") + e.what());
  }
  SetSimulationRunning(false);
  return ok;
}

std::vector<double> SweepFrequencies() {
  const TSweepSequence project = ProgramSweep();
  return project.Frequencies(std::min(project.Passes(), kMaxRunFrequencies));
}

std::vector<double> SweepFrequenciesNotStored() {
  if (FrequencyList.empty()) return {};
  const TFrequencySet stored(FrequencyList);
  std::vector<double> missing;
  for (const double f : SweepFrequencies())
    if (!stored.Contains(f)) missing.push_back(f);
  return missing;
}

namespace {

// After the stored results are rebuilt: the frequencies of the project's sweep (the one a run
// would walk, ProgramSweep) that hold none (a run an error ended, or a frequency whose solve
// failed) are named, as the run named them; those the rebuild left out
// (NoteFrequenciesNotComputed) it has named already. The store keeps them all for the exports.
void ReportFrequenciesNotComputed() {
  const std::vector<double> sweep = SweepFrequencies();
  const TFrequencySet stored(FrequencyList), leftOut(FrequenciesNotComputed());
  std::vector<double> missing, notInFiles;
  for (const double f : sweep) {
    if (stored.Contains(f)) continue;
    missing.push_back(f);
    if (!leftOut.Contains(f)) notInFiles.push_back(f);
  }
  NoteFrequenciesNotComputed(missing);
  if (missing.empty()) return;
  LogAdd("Warning: the stored results hold " + std::to_string(sweep.size() - missing.size()) + " of the " +
         std::to_string(sweep.size()) + " frequencies of the project's sweep" +
         (notInFiles.empty() ? std::string()
                             : ": the network parameters at " + FrequenciesText(notInFiles) +
                                   " were asked and not computed"));
}

} // namespace

bool LoadSideFiles(const std::string& file, const TSideFilesPolicy& policy, TSideFilesHost& host) {
  bool ok = true;
  host.DisableResultCommands();
  InvalidateAnimation();
  host.SetOutFileName("Y" + ChangeFileExt(ExtractFileName(file), ""));
  DataFileName = ChangeFileExt(file, ".dat");
  if (ResultFrequencyCount > 0 && ResultsFileBelongsToProject(DataFileName, host.FileExists(DataFileName))) {
    if (policy.resultsQuestion.empty() ||
        MessageDlg(policy.resultsQuestion, mtConfirmation, mbOKCancel, mrCancel) == mrOk) {
      if (!host.RebuildStoredResults())
        ok = false;
      else
        ReportFrequenciesNotComputed();
      host.ShowProjectTitle(file);
    }
    const std::string mp = ChangeFileExt(file, ".~mp");
    // A tail already in memory is the one a run of this program has just computed or saved (or
    // newer, when the project does not keep it): loading the file over it would drop it.
    if (AsymptoticOn && host.FileExists(mp) && host.KeepsAsymptoticInfo() && !AsymptoticAvailable) {
      LogAdd(
          "Attempting to load asymptotic information from file...It may take a few minutes; please wait...");
      ProcessMessages();
      FileErrorText.clear();
      host.LoadAsymptoticInfo(mp);
      LogAdd(FileErrorText.empty() ? std::string("Successfully done") : "Error: " + FileErrorText);
    }
  }
  const std::string des = ChangeFileExt(file, ".des");
  if (host.FileExists(des)) host.LoadDescription(des);
  host.LoadGraphicSettings(ChangeFileExt(file, ".gos"));
  return ok;
}

} // namespace quelmar
