#include "app/core_wiring.h"

#include "app/automation_open_project.h"
#include "app/description_window.h"
#include "app/program_layout_services.h"
#include "app/program_presentation.h"
#include "app/program_project_services.h"
#include "app/substrate_wiring.h"
#include "numerics/blas_threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadexchange/cad_wiring.h"
#include "design/design_wiring.h"
#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "editor/editor_wiring.h"
#include "frame/floating_point_flags.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/network_store.h"
#include "netdata/script_run_confirmation.h"
#include "netdata/source_choice.h"
#include "netdata/touchstone_export.h"
#include "netdata/touchstone_import.h"
#include "netdata/waveguide_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/command_line.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/export_environment.h"
#include "project/layer_stack.h"
#include "project/preferences.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_file.h"
#include "solver/network_parameters.h"
#include "solver/numbering.h"
#include "solver/run_outputs.h"
#include "solver/settings_section.h"
#include "solver/simulation_driver.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The solver driver's view of the network-data store.
class NetworkStoreAdapter : public TRunStore {
public:
  bool FrequencyIndexExists(double f, int& index) override { return quelmar::FrequencyIndexExists(f, index); }
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    quelmar::InsertResultMatrix(f, index, Y, n);
  }
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    quelmar::InsertDeembedMatrix(f, index, Yd, n, side);
  }
  int FrequencyCount() const override { return static_cast<int>(FrequencyList.size()); }
  double Frequency(int i) const override { return FrequencyList.at(static_cast<std::size_t>(i)); }
  const OwnedComplexMatrix* RawMatrix(int i) const override {
    return &ListRawMatrices.at(static_cast<std::size_t>(i));
  }
  int DeembedMatrixCount(int side) const override {
    return static_cast<int>(StdYMatrices.at(static_cast<std::size_t>(side)).size());
  }
  const OwnedComplexMatrix* DeembedMatrix(int side, int i) const override {
    return &StdYMatrices.at(static_cast<std::size_t>(side)).at(static_cast<std::size_t>(i));
  }
  int CurrentVectorCount(int port) const override {
    return port < static_cast<int>(PortCurrentLists.size())
               ? static_cast<int>(PortCurrentLists[static_cast<std::size_t>(port)].size())
               : 0;
  }
  PComplexArray CurrentVector(int port, int i) const override {
    return PortCurrentLists.at(static_cast<std::size_t>(port)).at(static_cast<std::size_t>(i)).Get();
  }
  bool DeembedAvailable() const override { return deembAvailable(); }
  void WithholdDeembedding(bool withheld, const std::string& reason) override {
    quelmar::WithholdDeembedding(withheld, reason);
  }
  void NoteFrequenciesNotComputed(const std::vector<double>& fGHz) override {
    quelmar::NoteFrequenciesNotComputed(fGHz);
  }
  void NoteDeembeddedResultsCaution(const std::string& caution) override {
    quelmar::NoteDeembeddedResultsCaution(caution);
  }
  void ClearCalibratedMatrices() override { quelmar::ClearCalibratedMatrices(); }
  // The de-embedded Y of every stored frequency, as the export command writes it.
  void ExportDeembedded(const std::string& fileName, const TRunExportStructure& structure) override {
    ExportTouchstone(fileName, true, false, false, static_cast<int>(ExportKind::Y), 0.0, true,
                     InputsOf(structure));
  }
  std::vector<double> DeembeddedSingularValues(const TRunExportStructure& structure) const override {
    return quelmar::DeembeddedSingularValues(InputsOf(structure));
  }
  std::vector<TNegativeConductance>
  DeembeddedNegativeConductances(const TRunExportStructure& structure) const override {
    return quelmar::DeembeddedNegativeConductances(InputsOf(structure));
  }
  std::vector<double> DeembeddedClippedAdmittances(const TRunExportStructure& structure) const override {
    return quelmar::DeembeddedClippedAdmittances(InputsOf(structure));
  }
  void KeepSolvedRun(TSolvedRun run) override { quelmar::KeepSolvedRun(std::move(run)); }

private:
  // The run's structure, with the export's own options.
  static ExportInputs InputsOf(const TRunExportStructure& structure) {
    ExportInputs in;
    in.Env = ProjectExportEnvironment();
    in.Setup = structure.setup;
    in.Setup.AutoDeEmb = in.Env.AutoDeEmb;
    in.Ports = PortReferencesOf(*structure.ports);
    in.FillingPermittivity = structure.fillingPermittivity;
    return in;
  }
};

// The Touchstone base name (the substrate window's "Y" + the project's base name), whether the
// sweep is the user's own frequency list, and the data browser's run refreshes, which go to
// every document window it lists.
class SubstrateWindowEnvironment : public TRunEnvironment {
public:
  std::string EOutFileName() const override { return DataForm.EOutFileName; }
  std::string LengthUnitName() const override { return quelmar::LengthUnitName(); }
  double MetresPerLengthUnit() const override { return LengthUnit; }
  bool CbUseFreqListChecked() const override { return DataForm.CbUseFreqList; }
  bool SaveMatrixChecked() const override { return DataForm.CkSaveMatrix; }
  void UpdateAcousticMaterials(double fGHz) override { FmDataBrowser.UpdateAcousticMaterials(fGHz); }
  // The windows follow the run from the middle of its passes, whose arithmetic fault flags the
  // run tests after its next fill: the windows' own arithmetic must neither raise nor clear them.
  void InsertFrequIn3DGraph(int index, double fGHz) override {
    KeepFloatingPointFlags keep;
    FmDataBrowser.InsertFrequIn3DGraph(index, fGHz);
  }
  void EnableCkDeemb() override {
    KeepFloatingPointFlags keep;
    FmDataBrowser.EnableCkDeemb();
  }
  void DisableCkDeemb() override {
    KeepFloatingPointFlags keep;
    FmDataBrowser.DisableCkDeemb();
  }
  void CheckDEembedAvailability() override {
    KeepFloatingPointFlags keep;
    FmDataBrowser.CheckDEembedAvailability();
    // The feeding-line window lists the sides whose standards the run stored.
    if (FmPlotLineParam.UpdateWalls()) {
      FmEditShape.Control("DeembeddingLineparameters1").Enabled = true;
      FmEditShape.Control("ToolBDeEmb").Enabled = true;
      FmEditShape.NotifyChanged();
    }
  }
  std::optional<bool> HostUserHasTerminated() override { return AutomationHostTerminated(); }
  // The port initialisation at the start of a run: results of an earlier structure or stack
  // leave the store, or the sweep would take their frequencies as done.
  void InitializeListOfPorts(int portCount) override {
    if (!ResultsValid()) {
      EmptySimulationLists();
      ResetCurrentLists(portCount);
    }
    FmDataBrowser.InitializeListOfPorts(portCount);
  }
};

// A program without windows shows a run only in its log lines, which every layer writes to the
// message log itself, and in the window models every program keeps (the substrate window's
// indicator); the desktop's frame presentation takes over with its windows.
class MessageLogPresentation : public TProgramPresentation {};

NetworkStoreAdapter store;
SubstrateWindowEnvironment environment;
MessageLogPresentation logPresentation;

// A result-window command's list: the data browser's windows of one kind, in its order.
void ListResultWindows(TWindowList& list, TDocumentKind kind) {
  list = [kind] {
    std::vector<TRaiseWindow> windows;
    for (const auto& w : FmDataBrowser.List(kind))
      windows.push_back([window = w.get()](bool) { window->ShowDocument(); });
    return windows;
  };
}

} // namespace

void InstallCoreWiring() {
  // Under an address-space limit the program started again with the OpenBLAS threads that fit; a
  // pool larger than that (it could not start again) may hold threads that never start, which
  // the program could neither use nor end.
  if (!BlasPoolFitsAddressSpace()) {
    std::fputs("quelmar: not enough memory: the address-space limit (ulimit -v) leaves no room for "
               "the BLAS threads\n",
               stderr);
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // OpenBLAS starts a thread for every core when it loads, and they spin idle for a while: on a
  // loaded machine they take time from the program's start (open, mesh, standards). The threaded
  // calls start the threads they need.
  ParkBlasThreads();
  InitSolverUnit();
  // The run's temporary files never outlive the program, whatever way it ends.
  static const bool cleanupRegistered = std::atexit(DiscardRunTemporaryFiles) == 0;
  (void)cleanupRegistered;
  CreateResultLists();
  FmDataBrowser.ResultsValid = [] { return ResultsValid(); };
  FmDataBrowser.ProjectSweep = [] {
    return TFmDataBrowser::TSweepTexts{DataForm.EStartf.Text, DataForm.EStop.Text, DataForm.EStep.Text};
  };
  // The project names the listed data sources (but the calibration file) as its load commands,
  // so a removed source is not loaded again and an added one is; after them those it names but
  // could not load.
  FmDataBrowser.SourcesChanged = [] {
    std::vector<std::string> names = FmDataBrowser.SourceNames();
    std::erase(names, ProjectSolverData.CalFile);
    if (FmWaveguide.CbCalibration) std::erase(names, FmWaveguide.CalFile);
    for (std::string& name : UnopenedNames(ProjectSolverData, {"//CMDLOADDATA="}))
      names.push_back(std::move(name));
    ProjectSolverData.DataSourceFiles = std::move(names);
  };
  // The waveguide calibration: its sources follow removals, its port labels decide the charts'
  // TE10 boxes, and its lengths are the project's.
  for (TSourceLinkHolder* holder :
       {static_cast<TSourceLinkHolder*>(&FmWaveguide), static_cast<TSourceLinkHolder*>(&FmMMWaveguide)})
    if (std::find(FmDataBrowser.LinkHolders.begin(), FmDataBrowser.LinkHolders.end(), holder) ==
        FmDataBrowser.LinkHolders.end())
      FmDataBrowser.LinkHolders.push_back(holder);
  FmDataBrowser.WaveguideCalibrationEnabled = [] {
    return FmWaveguide.LbCal1Visible || FmWaveguide.LbCal2Visible;
  };
  FmWaveguide.LengthsChanged = [] {
    ProjectSolverData.awg = FmWaveguide.awg;
    ProjectSolverData.shortLength = FmWaveguide.shortLength;
  };
  static const auto unitName = [] {
    const auto& units = DLGBoxDim.ComboBox1Items;
    const int unit = DLGBoxDim.ComboBox1ItemIndex;
    return unit >= 0 && unit < static_cast<int>(units.size()) ? units[static_cast<std::size_t>(unit)]
                                                              : std::string();
  };
  FmWaveguide.BeforeShow = [] {
    FmWaveguide.awg = ProjectSolverData.awg;
    if (ProjectSolverData.shortLength != 0) FmWaveguide.shortLength = ProjectSolverData.shortLength;
    FmWaveguide.LabUnit = unitName();
  };
  FmMMWaveguide.BeforeShow = [] {
    if (FmMMWaveguide.a_wg == 0) FmMMWaveguide.a_wg = BoxDimX;
    if (FmMMWaveguide.b_wg == 0) FmMMWaveguide.b_wg = BoxDimZ;
    FmMMWaveguide.LabUnit = unitName();
  };
  // The editor's "&Graph", "3&D Graph" and their buttons raise these windows; a new kind of
  // result window joins its list with one more line here.
  ListResultWindows(ResultWindows.RectPlotList, TDocumentKind::RectPlot);
  ListResultWindows(ResultWindows.SmithPlotList, TDocumentKind::SmithPlot);
  ListResultWindows(ResultWindows.CurrentPlotList, TDocumentKind::CurrentPlot);
  ListResultWindows(ResultWindows.ContourPlotList, TDocumentKind::ContourPlot);
  ListResultWindows(ResultWindows.CurrentRenderedPlotList, TDocumentKind::CurrentRenderedPlot);
  // The preferences file keeps the global scripts and their Auto Run marks from one session to
  // the next; a script read back is appended under "Global Script", so the newest is the last.
  PreferenceServices.GlobalScripts = [] {
    std::vector<ScriptReference> scripts;
    for (TDocumentWindow* w : FmDataBrowser.Scripts(true))
      scripts.push_back({w->PathName(), w->AutoRun()});
    return scripts;
  };
  PreferenceServices.ImportGlobalScript = [](const std::string& path) {
    return FmDataBrowser.ImportScript(path, true);
  };
  PreferenceServices.SetAutoRunOfNewest = [](bool autoRun) {
    const std::vector<TDocumentWindow*> scripts = FmDataBrowser.Scripts(true);
    if (!scripts.empty()) scripts.back()->SetAutoRun(autoRun);
  };
  // A script the user runs by hand: asked first while the preference "Issue a Warning before
  // running a script" is ticked (No by default, so an unattended run never starts one). The
  // user's own act is asked during a computation too, never answered where nobody sees it.
  ConfirmScriptRun = [](const std::string& pathName) {
    if (!PreferenceValues.WarnAboutScripts) return true;
    const TRunDialogPass askedByTheUser;
    return MessageDlg("Execute script " + pathName, mtConfirmation, mbYesNo, mrNo) == mrYes;
  };
  // The post-processing windows de-embed the current simulation as the export command does.
  NetdataServices.ExportEnvironmentNow = [] { return ProjectExportEnvironment(); };
  RunServices.Store = &store;
  RunServices.Environment = &environment;
  ProgramPresentation = &logPresentation;
  NetworkServices.InsertCurrentVector = [](double f, int k, PComplexArray J, int port, int n) {
    InsertCurrentVector(f, k, J, port, n);
  };
  // The preferences' "Solver" choice: item 1 is "Gauss Solver".
  NetworkServices.GaussSolverChosen = [] { return FmPreferences.RadioSolver.ItemIndex == 1; };
  InstallEditorWiring();
  InstallCadexchangeWiring();
  InstallSubstrateWindowHooks();
  InstallDesignWiring();
  // What opening, saving and New ask of the subsystems goes through one object over them.
  static TProgramProjectServices projectServices;
  InstallProgramProjectServices(&projectServices);
  static TProgramLayoutServices layoutServices;
  InstallProgramLayoutServices(&layoutServices);
}

} // namespace quelmar
