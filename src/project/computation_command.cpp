#include "project/computation_command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/run_inputs.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/fnv1a.h"
#include "platform/machine_memory.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/analysis_settings.h"
#include "project/deembed_standards.h"
#include "project/layer_stack.h"
#include "project/low_frequency_limit.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/run_input_checks.h"
#include "project/side_files_load.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool TComputationHost::EmbeddedMode() const {
  return quelmar::EmbeddedMode;
}
bool TComputationHost::nodialogs() const {
  return quelmar::nodialogs;
}
bool TComputationHost::Optimizing() const {
  return quelmar::Optimizing;
}
bool TComputationHost::ZentrixRunning() const {
  return quelmar::ZentrixRunning;
}
bool TComputationHost::BuildingMacroModel() const {
  return quelmar::BuildingMacroModel;
}
bool TComputationHost::BatchRunning() const {
  return quelmar::BatchRunning;
}
bool TComputationHost::ParametricRunning() const {
  return quelmar::ParametricRunning;
}

bool TComputationHost::DataFormCbAutoZentrix() const {
  return DataForm.CbAutoZentrix;
}
bool TComputationHost::DataFormCbAlwaysUseSuggmodes() const {
  return DataForm.cbAlwaysUseSuggmodes;
}
bool TComputationHost::DataFormCbUseFreqList() const {
  return DataForm.CbUseFreqList;
}
bool TComputationHost::OwnFrequencyList() const {
  return WalksOwnFrequencyList(EmbeddedMode(), Optimizing(), ZentrixRunning(), BuildingMacroModel(),
                               DataFormCbUseFreqList());
}
void TComputationHost::AnalysisData1Click() {
  quelmar::AnalysisData1Click();
}
void TComputationHost::StartAdaptiveSweep() {
  Services.StartAdaptiveSweep();
}

void TComputationHost::ClearMessageLog() {
  FmEvents.Memo1.Lines.Clear();
}
void TComputationHost::MeshStructure(bool rebuildingResults) {
  if (rebuildingResults) {
    MeshLayout(true); // stored results fill no matrix
    return;
  }
  const std::uint64_t available = MachineMemoryBytes(); // as the run reads it
  MeshLayout(false, [available](const TMeshCellFloor& floor) {
    // The levels as the shapes settled them, the sweep as the run will count it.
    const long long frequencies =
        std::max<long long>(NStep, static_cast<long long>(UserFrequencyList.size()));
    return MeshMemoryRefusal(floor, LevelTablesOf(LayerStack, NumConductorLevels, Mode25D), frequencies,
                             available);
  });
  MeshRefusal = PortsOffTheMeshRefusal(ListaPorte);
}

// "Automatic Deembed" of the substrate window is the solver's DeembedOn.
void TComputationHost::GenerateDeEmbedStd() {
  quelmar::GenerateDeEmbedStd(ListaOggetti, DeembedOn);
}
TRunResult TComputationHost::RunEmSimulation(const TRunInput& input) {
  return quelmar::RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
}

bool Test25DConsistency() {
  if (!Mode25D) return true;
  bool ok = true;
  for (const auto& s : ListaOggetti) {
    const int k = NSubs - s->DLayer - 1;
    const bool anyPlanarPort = s->PortL > -1 || s->PortR > -1 || s->PortT > -1 || s->PortB > -1 ||
                               s->InternalPortV > -1 || s->InternalPortH > -1;
    if ((k % 2 != 0 && s->ViaPort > -1) || (k % 2 == 0 && anyPlanarPort)) ok = false;
  }
  return ok;
}

bool TestEnlcosureToPortsConsistency() {
  if (!RightWallPMC && !LowerWallPMC) return true;
  bool ok = true;
  for (const auto& p : ListaPorte) {
    if (p->kind != TKindPort::kEdge) continue;
    if (RightWallPMC && p->Horizontal && !p->Orientation) ok = false;  // on the right wall
    if (LowerWallPMC && !p->Horizontal && !p->Orientation) ok = false; // on the lower wall
  }
  return ok;
}

std::string UnresolvedCellsWarning(const TFinestCells& finest, int modesX, int modesZ, int suggestedX,
                                   int suggestedZ, double boxX, double boxZ) {
  const auto length = [](double metres) {
    return FloatToStrF(metres / LengthUnit, FloatFormat::General, 4, 0) + " " + LengthUnitName();
  };
  std::string cells, modes;
  const auto axis = [&](const char* name, int need, double finest, int used, int suggested, double box) {
    if (need <= used || need <= suggested) return;
    const std::string a = cells.empty() ? "" : " and ";
    cells += a + length(finest) + " along " + name;
    modes += a + "the " + std::to_string(used) + " box modes along " + name + " resolve" +
             (used > 0 ? " cells down to " + length(box / used) : std::string()) + " (these need " +
             std::to_string(need) + ")";
  };
  axis("x", finest.modesX, finest.lengthX, modesX, suggestedX, boxX);
  axis("z", finest.modesZ, finest.lengthZ, modesZ, suggestedZ, boxZ);
  if (cells.empty()) return {};
  return "Warning: the mesh lines of conductors that meet do not line up: their junction is meshed with "
         "cells as narrow as " +
         cells + ", finer than " + modes +
         ", and more modes do not settle such a junction. The results may not be converged: they move by a "
         "few percent as the cells or the numbers of modes change. Give the conductors the same mesh lines "
         "where they meet (the same cell length across their common edge, without border lines)";
}

namespace {

// What one computation command left for the next under a TKeptMeshScope.
struct TKeptMesh {
  int scopes = 0;    // live scopes: only the outermost one opens and closes the record
  bool held = false; // the mesh of the last command is recorded below
  std::uint64_t edits = 0;
  std::uint64_t layout = 0;
  std::vector<std::string> logLines; // what meshing and the standards wrote to the log
  int reuses = 0;
};
TKeptMesh kept;

// What the mesher and the standards read from the project, as one number, with the layers'
// thicknesses as given. The shapes' and ports' addresses count too: a shape replaced by an equal
// one is a new one.
std::uint64_t LayoutFingerprintWith(const LayerRealArray& thickness) {
  TFnv1a h;
  h.AddValue(BoxDimX);
  h.AddValue(BoxDimZ);
  h.AddValue(NSubs);
  h.AddValue(Mode25D);
  h.AddValue(AutoResizeRects);
  h.AddValue(DeembedOn);
  h.AddValue(RadioCalibrationIndex);
  h.AddValue(HStdBoxSize);
  h.AddValue(VStdBoxSize);
  h.AddValue(DeEmbDistance);
  h.AddValue(RightWallPMC);
  h.AddValue(LowerWallPMC);
  h.AddValue(NumConductorLevels);
  h.AddValue(thickness);
  h.AddValue(ListaOggetti.size());
  for (const auto& s : ListaOggetti) {
    h.AddValue(s.get());
    h.AddValue(s->Shape());
    h.AddValue(s->numPoints());
    for (const TRealPoint& p : s->RPoints) {
      h.AddValue(p.x);
      h.AddValue(p.y);
    }
    for (double v : {s->Posx,        s->Posy,        s->Dimx,         s->Dimz,         s->BorderxL,
                     s->BorderxR,    s->BorderyT,    s->BorderyB,     s->Optdx,        s->Optdy,
                     s->FracLambdax, s->FracLambdaz, s->BorderRatiox, s->BorderRatioz, s->Resistivity,
                     s->epsr,        s->gm,          s->tau,          s->tand,         s->ctrlPlane()})
      h.AddValue(v);
    for (int v : {s->Material, s->PortL, s->PortR, s->PortT, s->PortB, s->ViaPort, s->InternalPortV,
                  s->InternalPortH, s->DLayer, s->ctrlLayer, s->numCellx, s->numCellz})
      h.AddValue(v);
    for (bool v : {s->Active(), s->HorizChan(), s->UniformMesh, s->noShadowMesh})
      h.AddValue(v);
    h.AddValue(s->DrawBorderx);
    h.AddValue(s->DrawBorderz);
    h.AddValue(s->ForceSkinEffect);
  }
  h.AddValue(ListaPorte.size());
  for (const auto& p : ListaPorte) {
    h.AddValue(p.get());
    h.AddValue(p->kind);
    h.AddValue(p->Horizontal);
    h.AddValue(p->Orientation);
    h.AddValue(p->Layer);
    h.AddValue(p->PosInHostCond);
  }
  return h.Value();
}

std::uint64_t LayoutFingerprint() {
  return LayoutFingerprintWith(HLayer);
}

bool KeptMeshServes() {
  return kept.scopes > 0 && kept.held && ResultsValid() && kept.edits == ProjectEditCount() &&
         kept.layout == LayoutFingerprint();
}

// Gives the editor back on every path past the preparation, also when something throws. Until
// the run starts (it sets the title its end calls for), nothing computes: the title goes back to
// the idle one (the mesh warning's Abort, a refused mesh).
class EditorHandBack {
public:
  explicit EditorHandBack(TComputationHost& host) : host_(host) {}
  ~EditorHandBack() {
    if (!armed_) return;
    SetSimulationRunning(false);
    try {
      host_.EnableModify();
      host_.SetEditorStatus(EditingModeText);
      host_.HideProgress();
      if (!runStarted_) host_.SetApplicationTitle(IdleTitle);
    } catch (...) {
      // A window that fails here must not hide the exception already on its way.
    }
  }
  EditorHandBack(const EditorHandBack&) = delete;
  EditorHandBack& operator=(const EditorHandBack&) = delete;
  void Disarm() { armed_ = false; }
  // The run sets the title from its start; one refused before it started (its memory or stack
  // check) set none.
  void RunStarts(bool started = true) { runStarted_ = started; }

private:
  TComputationHost& host_;
  bool armed_ = true;
  bool runStarted_ = false;
};

// The run's files staged beside the project: an incomplete set is discarded, and the log's "have
// been exported in" names the files the save is to write.
void ConcludeStagedOutputs(const TComputationHost& host) {
  if (host.RunResult && !host.RunResult->ResultFilesWritten && !ProjectRunOutputs.Staged.empty()) {
    LogAdd(
        "Error: the result files could not all be written; those beside the project are kept as they were");
    DiscardStagedRunOutputs();
  }
  if (!ProjectRunOutputs.Staged.empty()) LogAdd(ResultsWrittenOnSaveText);
}

// A refusal before the run: the box, and on the desktop the log too, since the desktop's boxes are
// not logged and the log is to say what the unattended roads' logs say (their dialogs log every
// text they answer).
void ShowRefusal(const std::string& text) {
  if (!IsUnattended() && !RunDialogsHeld()) LogAdd("Error: " + text);
  MessageDlg(text, mtError, {mbOK}, 0);
}

} // namespace

TKeptMeshScope::TKeptMeshScope() {
  if (kept.scopes++ == 0) {
    kept = TKeptMesh{};
    kept.scopes = 1;
  }
}

TKeptMeshScope::~TKeptMeshScope() {
  if (--kept.scopes == 0) kept = TKeptMesh{}; // nothing outlives the scope
}

int TKeptMeshScope::Reuses() const {
  return kept.reuses;
}

namespace {

std::optional<TComputationOutcome> lastOutcome;
std::optional<TRunEndReport> lastRunEnd;

TComputationOutcome Recorded(TComputationOutcome outcome, const TComputationHost& host) {
  const bool runRefused =
      outcome == TComputationOutcome::Ran && host.RunResult.has_value() && host.RunResult->Refused;
  lastOutcome = runRefused ? TComputationOutcome::Refused : outcome;
  lastRunEnd.reset();
  if (lastOutcome == TComputationOutcome::Ran && host.RunResult.has_value())
    lastRunEnd = TRunEndReport{RunCompletionOf(*host.RunResult), RunShortfalls(*host.RunResult)};
  return outcome;
}

TComputationOutcome Computation(TComputationHost& host);

} // namespace

std::optional<TComputationOutcome> LastComputationOutcome() {
  return lastOutcome;
}

void ForgetComputationOutcome() {
  lastOutcome.reset();
  lastRunEnd.reset();
}

std::optional<TRunEndReport> LastRunEnd() {
  return lastRunEnd;
}

TComputationOutcome Computation1Click(TComputationHost& host) {
  ForgetComputationOutcome();
  return Recorded(Computation(host), host);
}

namespace {

TComputationOutcome Computation(TComputationHost& host) {
  host.RunResult.reset();
  // Adaptive sweep: the adaptive sweep takes over; it calls back with ZentrixRunning set.
  if (host.DataFormCbAutoZentrix() && !host.ZentrixRunning() && !host.Optimizing() && !host.BatchRunning() &&
      !host.nodialogs() && !host.EmbeddedMode() && !host.BuildingMacroModel() && host.MainFormShown()) {
    host.StartAdaptiveSweep();
    return TComputationOutcome::HandedToAdaptiveSweep;
  }
  // Stored results that lack frequencies of the project's sweep (a reopened sweep an error cut
  // short, a frequency whose solve failed) are not its whole computation: the run computes those,
  // keeping the others, and nothing is asked.
  const std::vector<double> notStored =
      ResultsValid() && ProjectResults.ResultsAvailable ? SweepFrequenciesNotStored() : std::vector<double>();
  // Unchanged structure: an unchanged structure with results.
  bool asked = false;
  if (notStored.empty() && ResultsValid() && ProjectResults.ResultsAvailable && !host.ZentrixRunning() &&
      !host.Optimizing() && !host.EmbeddedMode() && !host.BatchRunning() && !host.ParametricRunning() &&
      !host.nodialogs()) {
    asked = true;
    // Unattended, the run was asked for on purpose ("/R"): compute again.
    if (MessageDlg(UnchangedStructureQuestion, mtWarning, mbOKCancel, 0, mrOk) == mrCancel) {
      host.HideProgress();
      return TComputationOutcome::Cancelled;
    }
  }
  if (!asked && notStored.empty() && !ProjectModified() && ResultsValid() &&
      ProjectResults.ResultsAvailable && !host.ZentrixRunning() && !host.Optimizing() &&
      !host.BatchRunning() && !host.ParametricRunning() && !host.nodialogs()) {
    host.HideProgress();
    return TComputationOutcome::SkippedUnchanged;
  }
  // Checks.
  if (ListaPorte.empty()) {
    ShowRefusal(NoPortText);
    host.HideProgress();
    return TComputationOutcome::Refused;
  }
  if (!Test25DConsistency()) {
    Beep();
    ShowRefusal(Parity25DText);
    return TComputationOutcome::Refused;
  }
  if (!TestEnlcosureToPortsConsistency()) {
    Beep();
    ShowRefusal(MagneticWallPortText);
    return TComputationOutcome::Refused;
  }
  // Values read from a file are not checked on reading: nothing is meshed from ones that
  // cannot be computed.
  if (const std::string fault = RunInputFault(host.OwnFrequencyList()); !fault.empty()) {
    Beep();
    ShowRefusal(fault);
    host.HideProgress();
    return TComputationOutcome::Refused;
  }
  // Results that no file could hold are not computed: the save would fail after the whole sweep.
  if (const std::string fault = OutputNameFault(ProjectFileName, DataForm.EOutFileName,
                                                static_cast<int>(ListaPorte.size()), DeembedOn);
      !fault.empty()) {
    Beep();
    ShowRefusal(fault);
    host.HideProgress();
    return TComputationOutcome::Refused;
  }
  // Nor results that their save could not keep, where a save under the project's name follows: the
  // automation host's project and a parametric run's sets are saved under names of their own.
  if (!host.EmbeddedMode() && !host.ParametricRunning() && !ProjectFileName.empty() &&
      ExtractFileName(ProjectFileName) != kUntitledProject) {
    std::array<int, 4> standardPorts{};
    for (int side = 0; side < 4; ++side)
      standardPorts[static_cast<std::size_t>(side)] = StandardEndPortCount(ListaOggetti, side);
    const bool keepsTail =
        AsymptoticOn && KeepAsymptoticInfo && DataForm.CkSaveMatrix && host.Services.KeepsAsymptoticInfo();
    const std::vector<std::string> results =
        RunResultFiles(ProjectFileName, DataForm.EOutFileName, static_cast<int>(ListaPorte.size()), DeembedOn,
                       standardPorts, DataForm.CkSaveMatrix, keepsTail);
    if (const std::string fault = SaveTargetFault(ProjectFileName, results); !fault.empty()) {
      Beep();
      ShowRefusal(fault);
      host.HideProgress();
      return TComputationOutcome::Refused;
    }
  }
  // Preparation.
  host.ClearMessageLog();
  for (const std::string& warning : RunInputWarnings())
    LogAdd(warning);
  if (!notStored.empty())
    LogAdd("The stored results lack " + std::to_string(notStored.size()) + " of the " +
           std::to_string(SweepFrequencies().size()) + " frequencies of the project's sweep (" +
           FrequenciesText(notStored) + "): they are computed, the others are kept");
  host.DisableModify();
  EditorHandBack handBack(host);
  FileVersion = 15;
  host.SetApplicationTitle(ProcessingTitle);
  AbortDecided = false;
  AbortRequested = false;
  // Mesh and de-embedding standards, unless the last ones still fit the project.
  if (KeptMeshServes()) {
    ++kept.reuses;
    for (const std::string& line : kept.logLines)
      LogAdd(line);
  } else {
    kept.held = false;
    const int logStart = FmEvents.Memo1.Lines.Count();
    host.MeshRefusal.clear();
    host.MeshStructure(false);
    if (AbortRequested) return TComputationOutcome::MeshAborted;
    // A port the mesh gave no cell is excited by nothing at any frequency: no fill can mend it.
    if (!host.MeshRefusal.empty()) {
      Beep();
      ShowRefusal(host.MeshRefusal);
      return TComputationOutcome::Refused;
    }
    host.GenerateDeEmbedStd();
    if (kept.scopes > 0) {
      const std::vector<std::string>& lines = FmEvents.Memo1.Lines.All();
      kept.logLines.assign(lines.begin() + std::min<std::ptrdiff_t>(logStart, std::ssize(lines)),
                           lines.end());
    }
  }
  // Below the limit of the mesh's finest cells the fill cannot keep the current part of the
  // matrix: refused before anything is filled.
  if (const std::string fault =
          LowFrequencyFault(LowestAskedFrequencyGHz(host.OwnFrequencyList()),
                            FinestCells(ProjectMesh, BoxDimX, BoxDimZ), host.OwnFrequencyList());
      !fault.empty()) {
    Beep();
    host.LowFrequencyRefusal = fault;
    ShowRefusal(fault);
    return TComputationOutcome::Refused;
  }
  // Mode counts against the mesh's suggestion (at least 16 each way).
  const int suggestedX = std::max(SuggestedModesX, 16);
  const int suggestedZ = std::max(SuggestedModesZ, 16);
  if (suggestedX != NMax || suggestedZ != MMax) {
    if (!host.MainFormShown() || host.Optimizing() || host.BatchRunning() || host.ParametricRunning() ||
        host.nodialogs() || host.DataFormCbAlwaysUseSuggmodes()) {
      host.DataFormBapplyClick();
      // Without a window that shows the new counts, the log says what the run used.
      if (!host.MainFormShown())
        LogAdd("The numbers of modes were set to the suggested values: " + std::to_string(suggestedX) +
               " along x and " + std::to_string(suggestedZ) + " along z (they were " + std::to_string(NMax) +
               " and " + std::to_string(MMax) + ")");
      EditModeCounts([&](TModeCounts& m) { m.NMax = suggestedX, m.MMax = suggestedZ; });
    } else if (MessageDlg(ModeCountQuestion, mtWarning, {mbYes, mbNo, mbHelp}, 3700, mrNo) == mrYes) {
      // The user reviews the settings; nothing is computed, progress and status stay as they are.
      // The editing commands come back before the settings window opens: the user is to change
      // them there.
      handBack.Disarm();
      host.EnableModify();
      host.DataFormMakeBapplyDefault();
      host.AnalysisData1Click();
      host.SetApplicationTitle(IdleTitle);
      return TComputationOutcome::VerifySettings;
    }
  }
  // The mesh's suggestion leaves out the rooftops the clean-up joined across misaligned junctions.
  if (const std::string w = UnresolvedCellsWarning(FinestCells(ProjectMesh, BoxDimX, BoxDimZ), NMax, MMax,
                                                   suggestedX, suggestedZ, BoxDimX, BoxDimZ);
      !w.empty())
    LogAddOnce(w);
  RemarkStandardSpectra(ModeCounts);
  // The sweep. The run marks the project modified itself (its results are unsaved): only a
  // change of the layout while it let other windows work, or any edit after it, meshes again.
  kept.held = false;
  const std::uint64_t layout = kept.scopes > 0 ? LayoutFingerprint() : 0;
  TRunInput input = ProgramRunInput();
  input.StageOutputs = host.StageOutputs;
  input.ExportReportsOnSave = host.ExportReportsOnSave;
  if (!host.RunFolder.empty())
    input.projectFileName = host.RunFolder + ExtractFileName(input.projectFileName);
  handBack.RunStarts();
  host.RunResult = host.RunEmSimulation(input);
  if (host.RunResult->Refused) handBack.RunStarts(false);
  KeepRunOutputs(host.RunResult->outputs);
  // The run computed what it took at its start. Should the project have changed meanwhile (no
  // command edits while a run goes), its results are another project's: out of date by the
  // fingerprint they carry, never saved as the project's own.
  if (host.RunResult->ResultsAvailable && input.inputsFingerprint &&
      *input.inputsFingerprint != RunInputsFingerprint())
    LogAdd(ChangedWhileComputedText);
  if (kept.scopes > 0 && LayoutFingerprint() == layout) {
    kept.edits = ProjectEditCount();
    kept.layout = layout;
    kept.held = true;
  }
  if (host.CloseServerEditorVisible()) host.SetSolutionStateBit(4);
  // Before the editor is handed back: the progress window goes then, with the log complete.
  if (host.ConcludeStagedOutputs) ConcludeStagedOutputs(host);
  return TComputationOutcome::Ran; // the caller hands the outcome back
}

} // namespace

TComputationOutcome Computation1ClickStaged(TComputationHost& host) {
  host.StageOutputs = true;
  host.ConcludeStagedOutputs = true;
  // The run's files wait beside the project until its save: from the run's start on, the lock of
  // the project's outputs keeps other runs of it from taking them for leftovers or saving beside
  // them. A folder that cannot hold the lock file (read-only, no locks) keeps no one out: the run
  // goes on as before.
  if (!ProjectFileName.empty() && HoldProjectOutputsLock(ProjectFileName) == TOutputNamesLock::Result::Busy) {
    ShowRefusal(ProjectHeldText + ProjectFileName + ProjectHeldReason);
    host.HideProgress();
    return Recorded(TComputationOutcome::Refused, host);
  }
  struct Unlock {
    ~Unlock() { ReleaseProjectOutputsLockWhenSaved(); }
  } unlock;
  return Computation1Click(host);
}

} // namespace quelmar
