#include "app/frame_host.h"

#include <optional>
#include <utility>

#include "app/core_wiring.h"
#include "app/frame_presentation.h"
#include "app/server_editor.h"
#include "design/design_wiring.h"
#include "design/parametric_window.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"
#include "platform/dialogs.h"
#include "project/closing_flow.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "scripthost/script_window.h"
#include "solver/current_file.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::function<void(int)> ServerSolutionStateBit;

bool TFrameHost::MainFormShown() const {
  return FmMainWindow.ShowMainForm;
}

void TFrameHost::SetApplicationTitle(const std::string& text) {
  FramePresentation.SetApplicationTitle(text);
}

void TFrameHost::HideProgress() {
  ProgressForm.Hide();
}

namespace {
// The closing flow's windows: Save As with its dialog, the preferences file, the unsaved
// material definitions, the script windows.
class TFrameClosingHost : public TClosingHost {
public:
  bool ToolBSaveClick() override { return quelmar::ToolBSaveClick(); }
  void WritePreferences() override { SavePreferences(); }
  std::vector<TUnsavedDocument> UnsavedDocuments() override { return UnsavedDocumentsOfWindows(); }
  bool ScriptsCloseQuery() override { return ScriptWindowsCloseQuery(); }
  void ResetScripts() override { ResetScriptWindows(); }
};

// The save answer (Yes or No) of a close asked for while a computation went, kept until the
// computation has handed back and the close completes.
std::optional<int> closeAfterComputation;

// From the editing commands' lock to the end of the long runs that compute again and again.
bool ComputationGoes() {
  return StructureLocked() || UnattendedRemeshing() || BuildingMacroModel;
}

// What the progress window's Abort stops, and the parametric sets and the scripts too: nothing
// starts another computation once the program is closing.
void StopComputingForClose() {
  AbortDecided = true; // before the request: whoever sees the request sees it decided
  AbortRequested = true;
  if (ProgressForm.StopOptimizer) ProgressForm.StopOptimizer();
  if (ProgressForm.StopBatch) ProgressForm.StopBatch();
  if (ParametricRunning) FmParametric.quit = true;
  ResetScriptWindows();
}

// A close asked for while a computation goes: the save question now (the user's own act, asked
// while the run holds its boxes back), the computation going on meanwhile. It is asked even
// before the run has marked the project changed: what the run computes is unsaved work, and
// Cancel is the one way to keep it going. Cancel refuses the close as ever; Yes or No stops the
// computation, and the close completes with that answer once it has ended (CloseWaitsForRun).
// Always false: the window stays until then.
bool CloseWhileComputing(TClosingHost& host) {
  if (closeAfterComputation) return false; // stopping already
  const TRunDialogPass askedByTheUser;
  Beep(BeepKind::Question);
  const int answer = MessageDlg(SaveBeforeCloseQuestion, mtWarning, mbYesNoCancel, 0, mrCancel);
  if (answer != mrYes && answer != mrNo) return FormClose(host, mrCancel);
  closeAfterComputation = answer;
  StopComputingForClose();
  return false;
}

// A project command leaves the results' freshness marked for the project it leaves open.
template <class Command> std::function<void()> WithResultsFreshness(Command command) {
  return [command] {
    command();
    ShowResultsFreshness();
  };
}
} // namespace

bool FrameFormClose() {
  TFrameClosingHost host;
  if (ComputationGoes()) return CloseWhileComputing(host);
  if (!FormClose(host, std::exchange(closeAfterComputation, std::nullopt))) return false;
  // Results the user chose not to save go with the program (the exit would remove them too).
  DiscardProjectRunOutputs();
  return true;
}

TFmMainWindow::TCloseWait CloseWaitsForRun() {
  if (!closeAfterComputation) return TFmMainWindow::TCloseWait::None;
  return ComputationGoes() ? TFmMainWindow::TCloseWait::WhileComputing : TFmMainWindow::TCloseWait::Ready;
}

bool TFrameHost::CloseServerEditorVisible() const {
  return ServerEditorOpen();
}

void TFrameHost::SetSolutionStateBit(int bit) {
  if (ServerSolutionStateBit) ServerSolutionStateBit(bit);
}

// The windows that edit outside the editor follow the lock too (the substrate window turns
// read-only while a computation goes).
void TFrameHost::DisableModify() {
  FmEditShape.DisableModify();
  if (DataForm.Changed) DataForm.Changed();
}

void TFrameHost::EnableModify() {
  FmEditShape.EnableModify();
  if (DataForm.Changed) DataForm.Changed();
}

void TFrameHost::SetEditorStatus(const std::string& text) {
  FramePresentation.SetEditorStatus(text);
}

TComputationOutcome FrameComputation1Click() {
  TFrameHost host;
  const TComputationOutcome outcome = Computation1ClickStaged(host);
  // The run's end cleared SimulationRunning after its last redraw: the commands it greyed out
  // (New, Open, Save, Computation) must show enabled again.
  ShowResultsFreshness();
  return outcome;
}

namespace {
std::optional<bool> shownOutOfDate; // what the windows were last told
} // namespace

void ShowResultsFreshness() {
  shownOutOfDate = ResultsOutOfDate();
  FmDataBrowser.MarkResultsOutOfDate(*shownOutOfDate);
  FmPlotLineParam.MarkResultsOutOfDate(*shownOutOfDate);
  FmMainWindow.NotifyChanged();
}

void ShowResultsFreshnessIfChanged() {
  if (shownOutOfDate != ResultsOutOfDate()) ShowResultsFreshness();
}

void InstallFrameWiring() {
  InstallCoreWiring();
  ProgramPresentation = &FramePresentation;
  // No second computation, and no project replaced, from inside the message pump of a run.
  const auto notRunning = [] { return !SimulationRunning(); };
  FmMainWindow.InstallCommand("Computation1", {[] { FrameComputation1Click(); }, notRunning});
  FmMainWindow.InstallCommand("New1", {WithResultsFreshness([] { FmEditShape.New1Click(); }), notRunning});
  FmMainWindow.InstallCommand("Open1", {WithResultsFreshness([] { ToolBOpenClick(); }), notRunning});
  FmMainWindow.InstallCommand("Save2", {WithResultsFreshness([] { Save2Click(); }), notRunning});
  FmMainWindow.InstallCommand("Save1", {WithResultsFreshness([] { ToolBSaveClick(); }), notRunning});
  FmMainWindow.InstallCommand("CloseServerEditor1", {[] { CloseServerEditor1Click(); }, notRunning});
  TFmMainWindow::TFrameCommand reopen;
  reopen.ItemCaptions = [] {
    std::vector<std::string> captions;
    for (const TReopenItem& item : Reopen1)
      captions.push_back(item.Caption);
    return captions;
  };
  reopen.RunItem = [](int tag) {
    FmEditShape.VoceMenuOnClick(tag);
    ShowResultsFreshness();
  };
  reopen.Enabled = [] { return Reopen1Enabled && !SimulationRunning(); };
  FmMainWindow.InstallCommand("Reopen1", reopen);
  // The data browser's add commands, from the Tools menu and the editor's tool buttons.
  const auto addDocument = [](TDocumentKind kind) -> TFmMainWindow::TFrameCommand {
    return {[kind] { FmDataBrowser.AddDocument(kind); }, [kind] { return FmDataBrowser.CanCreate(kind); }};
  };
  FmMainWindow.InstallCommand("AddAcousticMaterialAnalysis1", addDocument(TDocumentKind::AcousticMaterial));
  FmMainWindow.InstallCommand("AddCircuitSolver1", addDocument(TDocumentKind::CircuitSolver));
  FmMainWindow.InstallCommand("AddSpiceModelExtractor1", addDocument(TDocumentKind::SpiceExtractor));
  const std::pair<const char*, TDocumentKind> viewAdders[] = {
      {"Add3DViewwithRendering1", TDocumentKind::ViewRendering},
      {"Add3DRenderedGraph1", TDocumentKind::CurrentRenderedPlot},
      {"Add3DFarFieldGraph1", TDocumentKind::FarField3DView},
      {"Add3DGraph1", TDocumentKind::CurrentPlot},
      {"AddContour3DGraph1", TDocumentKind::ContourPlot},
      {"AddMagForceGraph1", TDocumentKind::PressurePlot},
      {"AddMultimediadocument1", TDocumentKind::Multimedia}};
  for (const auto& [entry, kind] : viewAdders)
    FmMainWindow.InstallCommand(entry, addDocument(kind));
  const auto scripts = [] { return FmDataBrowser.CanCreate(TDocumentKind::Script); };
  FmMainWindow.InstallCommand("AddScripttoProject1", {[] { FmDataBrowser.AddScript1Click(); }, scripts});
  FmMainWindow.InstallCommand("AddGlobalScripttoOrlix1",
                              {[] { FmDataBrowser.AddGlobalScript1Click(); }, scripts});
  // Shows every window of a kind, in creation order; with none, says where to add one.
  const auto showDocuments = [](TDocumentKind kind, std::string none) -> TFmMainWindow::TFrameCommand {
    return {[kind, none] {
      const auto& windows = FmDataBrowser.List(kind);
      if (windows.empty()) MessageDlg(none, mtInformation, {mbOK}, 0);
      for (const auto& w : windows)
        w->ShowDocument();
    }};
  };
  FmMainWindow.InstallCommand(
      "CircuitSolver1", showDocuments(TDocumentKind::CircuitSolver,
                                      "No circuit solver to display: select \"Add Circuit\" from the Data "
                                      "Browser popup menu or from the Tools main menu"));
  FmMainWindow.InstallCommand(
      "SpiceModelExtractor1",
      showDocuments(TDocumentKind::SpiceExtractor,
                    "No model extractor to display: select \"Add Spice Model Ext.\" from "
                    "the Data Browser popup menu or from the \"Tools\" main menu"));
  FmMainWindow.EditorFormClose = FrameFormClose;
  FmMainWindow.CloseWaitsForRun = CloseWaitsForRun;
  FmMainWindow.AllocateRendering = [] {
    return FmPreferences.CbAllocateRendering && FmDataBrowser.First(TDocumentKind::ViewRendering) != nullptr;
  };
  LoadUsedFilesList();
}

int FrameRunCommandLine(const std::vector<std::string>& args) {
  TFrameHost host;
  return RunCommandLine(args, host);
}

} // namespace quelmar
