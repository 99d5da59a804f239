#include "app/core_wiring.h"
#include "app/substrate_wiring.h"
#include "frame/progress_form.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadexchange/cad_translation.h"
#include "charts/graphic_settings.h"
#include "design/acoustic_material.h"
#include "design/adaptive_sweep.h"
#include "design/batch_planner.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/variables_sheet.h"
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/touchstone_export.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/command_line.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/preferences.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_file.h"
#include "solver/current_file.h"
#include "solver/expression.h"
#include "solver/network_parameters.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The solver driver's view of the network-data store.
class NetworkStoreAdapter : public TRunStore {
public:
  bool FrequencyIndexExists(double f, int& index) override { return quelmar::FrequencyIndexExists(f, index); }
  void InsertResultMatrix(double f, int index, PComplexMatrix Y) override {
    quelmar::InsertResultMatrix(f, index, Y, static_cast<int>(ListaPorte.size()));
  }
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    quelmar::InsertDeembedMatrix(f, index, Yd, n, side);
  }
  int FrequencyCount() const override { return static_cast<int>(FrequencyList.size()); }
  double Frequency(int i) const override { return FrequencyList.at(static_cast<std::size_t>(i)); }
  PComplexMatrix RawMatrix(int i) const override {
    return ListRawMatrices.at(static_cast<std::size_t>(i)).Get();
  }
  int DeembedMatrixCount(int side) const override {
    return static_cast<int>(StdYMatrices.at(static_cast<std::size_t>(side)).size());
  }
  PComplexMatrix DeembedMatrix(int side, int i) const override {
    return StdYMatrices.at(static_cast<std::size_t>(side)).at(static_cast<std::size_t>(i)).Get();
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
  void ClearCalibratedMatrices() override { ListCalibratedMatrices.clear(); }
  // The de-embedded Y of every stored frequency, as the export command writes it.
  void ExportDeembedded(const std::string& fileName) override {
    ExportEnvironment env;
    env.AutoDeEmb = AutoDeEmb;
    ExportTouchstone(fileName, true, false, false, static_cast<int>(ExportKind::Y), 0.0, true, env);
  }
};

// The Touchstone base name (the substrate window's "Y" + the project's base name), whether the
// sweep is the user's own frequency list, and the data browser's run refreshes, which go to
// every document window it lists.
class SubstrateWindowEnvironment : public TRunEnvironment {
public:
  std::string EOutFileName() const override { return DataForm.EOutFileName; }
  bool CbUseFreqListChecked() const override { return DataForm.CbUseFreqList; }
  void UpdateAcousticMaterials(double fGHz) override { FmDataBrowser.UpdateAcousticMaterials(fGHz); }
  void InsertFrequIn3DGraph(int index, double fGHz) override {
    FmDataBrowser.InsertFrequIn3DGraph(index, fGHz);
  }
  void EnableCkDeemb() override { FmDataBrowser.EnableCkDeemb(); }
  void DisableCkDeemb() override { FmDataBrowser.DisableCkDeemb(); }
  void CheckDEembedAvailability() override { FmDataBrowser.CheckDEembedAvailability(); }
  // The port initialisation at the start of a run: results of an earlier structure or stack
  // leave the store, or the sweep would take their frequencies as done.
  void InitializeListOfPorts(int portCount) override {
    if (!ResultsValid) {
      FrequencyList.clear();
      ListRawMatrices.clear();
      ListCalibratedMatrices.clear();
      for (auto& list : StdYMatrices)
        list.clear();
      ResetCurrentLists(portCount);
    }
    FmDataBrowser.InitializeListOfPorts(portCount);
  }
};

// A browser notice held back while a project's own load command lists what it names (the
// project keeps its commands as written), given back when the listing ends, however it ends.
class NoticeHeld {
public:
  explicit NoticeHeld(std::function<void()>& notice)
      : notice_(notice), kept_(std::exchange(notice, nullptr)) {}
  ~NoticeHeld() { notice_ = std::move(kept_); }
  NoticeHeld(const NoticeHeld&) = delete;
  NoticeHeld& operator=(const NoticeHeld&) = delete;

private:
  std::function<void()>& notice_;
  std::function<void()> kept_;
};

// Project load commands: a data source named by the project is read and listed in the browser.
class BrowserSectionHost : public SolverSectionHost {
public:
  void LogEvent(const std::string& line) override { LogAdd(line); }
  bool LoadDataSource(const std::string& name) override {
    std::string error;
    LoadNetMatrixFromFile(name, error);
    if (!error.empty()) return false;
    // The reader keeps the project's own load commands (missing files included) as written.
    const NoticeHeld held(FmDataBrowser.SourcesChanged);
    FmDataBrowser.AddSourceOnList(name);
    return true;
  }
  // Scripts and media named by the project are listed, never run or played on the file's say;
  // the project's own load commands stay as written.
  bool ImportScript(const std::string& name, bool autoRun) override {
    if (!FmDataBrowser.CanCreate(TDocumentKind::Script)) return FileExists(name);
    const NoticeHeld held(FmDataBrowser.DocumentsChanged);
    const bool imported = FmDataBrowser.ImportScript(name, false);
    if (imported) FmDataBrowser.List(TDocumentKind::Script).back()->SetAutoRun(autoRun);
    return imported;
  }
  void LoadMacroModel(const std::string& name) override { FmMacroModel.GetMacroModelFromFile(name); }
  void AddMediaDoc(const std::string& name) override {
    const NoticeHeld held(FmDataBrowser.DocumentsChanged);
    FmDataBrowser.AddMediaDoc(name, true);
  }
  // A material window with the file loaded and its variables linked; failures reach the reader.
  void LoadAcousticMaterial(const std::string& name) override {
    const NoticeHeld held(FmDataBrowser.DocumentsChanged);
    LoadAcousticMaterialWindow(name);
  }
};

// A program without windows shows nothing of a run but its log lines, which every layer writes
// to the message log itself (the desktop's frame presentation takes over with its windows).
class MessageLogPresentation : public TRunPresentation {};

NetworkStoreAdapter store;
SubstrateWindowEnvironment environment;
BrowserSectionHost sectionHost;
MessageLogPresentation logPresentation;

} // namespace

void InstallCoreWiring() {
  InitSolverUnit();
  // The run's temporary files never outlive the program, whatever way it ends.
  static const bool cleanupRegistered = std::atexit(DiscardRunTemporaryFiles) == 0;
  (void)cleanupRegistered;
  SideFileServices.SaveMatrixChecked = [] { return DataForm.CkSaveMatrix; };
  CreateResultLists();
  FmDataBrowser.ResultsValid = [] { return ResultsValid; };
  // The project names the listed data sources (but the calibration file) as its load commands,
  // so a removed source is not loaded again and an added one is.
  FmDataBrowser.SourcesChanged = [] {
    std::vector<std::string> names = FmDataBrowser.SourceNames();
    std::erase(names, ProjectSolverData.CalFile);
    ProjectSolverData.DataSourceFiles = std::move(names);
  };
  // The project names its local scripts and the media documents whose file exists, as the
  // browser lists them (kinds this program has no window for keep the names the file gave).
  FmDataBrowser.DocumentsChanged = [] {
    if (FmDataBrowser.CanCreate(TDocumentKind::Script)) {
      ProjectSolverData.Scripts.clear();
      for (TDocumentWindow* w : FmDataBrowser.Scripts(false))
        ProjectSolverData.Scripts.push_back({w->PathName(), w->AutoRun()});
    }
    if (FmDataBrowser.CanCreate(TDocumentKind::Multimedia))
      ProjectSolverData.MultimediaDocs = FmDataBrowser.MediaFiles();
    ProjectSolverData.AcousticMaterialFiles.clear();
    for (const auto& w : FmDataBrowser.List(TDocumentKind::AcousticMaterial))
      if (const TFmAcousticMat* material = AcousticMaterialOf(w.get()))
        ProjectSolverData.AcousticMaterialFiles.push_back(material->filename);
  };
  // Material windows exist in every program: a project's linked variables must be there for a
  // run without windows too (the desktop's windows take the kind over when installed first).
  if (!FmDataBrowser.CanCreate(TDocumentKind::AcousticMaterial))
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::AcousticMaterial, [](TDocumentKind) {
      auto document = std::make_unique<TAcousticMaterialDocument>();
      document->Material().FileChanged = [] {
        if (FmDataBrowser.DocumentsChanged) FmDataBrowser.DocumentsChanged();
      };
      return std::unique_ptr<TDocumentWindow>(std::move(document));
    });
  // Before New and Open each unsaved material is offered for saving.
  ProjectServices.SaveModifiedDocuments = [] {
    for (const TUnsavedDocument& doc : UnsavedMaterialDocuments())
      if (MessageDlg(UnsavedDocumentQuestion(doc), mtInformation, mbYesNo, 0, mrNo) == mrYes) doc.Save();
  };
  ProjectServices.AutoRunScripts = [] {
    std::vector<std::string> paths;
    for (bool global : {false, true})
      for (TDocumentWindow* w : FmDataBrowser.Scripts(global))
        if (w->AutoRun()) paths.push_back(w->PathName());
    return paths;
  };
  ProjectServices.RunScript = [](const std::string& pathName) {
    for (bool global : {false, true})
      for (TDocumentWindow* w : FmDataBrowser.Scripts(global))
        if (w->PathName() == pathName) return w->Run2Click();
  };
  // The post-processing windows de-embed the current simulation as the export command does.
  NetdataServices.FitWithoutSvd = [] { return FmInterpolate.cbNoSVD; };
  NetdataServices.ExportEnvironmentNow = [] {
    ExportEnvironment env;
    env.AutoDeEmb = AutoDeEmb;
    return env;
  };
  // New and Open: traces, data sources, TE10 boxes, then every document window.
  ProjectServices.ResetProjectWindows = [] {
    FmDataBrowser.ResetForNewProject();
    FmInterpolate.ResetToDefaults();
  };
  ProjectServices.CollectInterpolationSettings = [](SolverSectionData& d) {
    FmInterpolate.CollectSolverData(d);
  };
  ProjectServices.ShowInterpolationSettings = [](const SolverSectionData& d) {
    FmInterpolate.ShowSolverData(d);
  };
  ProjectServices.StartAdaptiveSweep = [] { FmInterpolate.BRunClick(); };
  ProjectServices.SectionHost = [] { return static_cast<SolverSectionHost*>(&sectionHost); };
  // The chart settings beside the project. A program without chart windows writes none, so it
  // never replaces the file of a project it saves with an empty one.
  ProjectServices.SaveGraphicSettings = [](const std::string& gosName) {
    if (!FmDataBrowser.CanCreate(TDocumentKind::RectPlot)) return false;
    try {
      SaveInfoToFIle(FmDataBrowser, gosName);
      return true;
    } catch (const std::exception& e) {
      LogAdd("Error: the graphic settings could not be saved as " + gosName + ": " + e.what());
      return false;
    }
  };
  ProjectServices.LoadGraphicSettings = [](const std::string& gosName) {
    LoadInfoFromFIle(FmDataBrowser, gosName);
  };
  RunServices.Store = &store;
  RunServices.Environment = &environment;
  RunServices.Presentation = &logPresentation;
  NetworkServices.InsertCurrentVector = [](double f, int k, PComplexArray J, int port, int n) {
    InsertCurrentVector(f, k, J, port, n);
  };
  // The preferences' "Solver" choice: item 1 is "Gauss Solver".
  NetworkServices.GaussSolverChosen = [] { return FmPreferences.RadioSolver.ItemIndex == 1; };
  // The ".~mp" beside the project: the asymptotic matrices of the main structure and of every
  // side's standard, sized by the last numbering (the run's, or the results rebuild's).
  ProjectServices.SaveAsymptoticInfo = [](const std::string& mpName) {
    SaveAsymptoticInfo(mpName, AsymMatrices, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                       NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
  };
  ProjectServices.LoadAsymptoticInfo = [](const std::string& mpName) {
    LoadAsymptoticInfo(mpName, AsymMatrices, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                       NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
  };
  ProjectServices.RunResultsFromFile = [] {
    TComputationHost host;
    host.MeshStructure();
    host.GenerateDeEmbedStd();
    host.RunEmSimulation();
  };
  // The editor draws every loaded layout, which also counts its conductor levels.
  InstallEditorWiring();
  InstallCadexchangeWiring();
  InstallSubstrateWindowHooks();
  // The variable sheet evaluates what the project reader and the dialogs hand it.
  InstallVariablesServices();
  InstallMacroModelServices();
  // An accepted abort also stops the optimisation or the batch around the computation.
  ProgressForm.StopOptimizer = [] {
    if (Optimizing) OptimizerWindow.Quit = true;
  };
  ProgressForm.StopBatch = [] {
    if (BatchRunning) FmBatchPlanner.quit = true;
  };
}

std::vector<TUnsavedDocument> UnsavedMaterialDocuments() {
  std::vector<TUnsavedDocument> docs;
  for (const auto& w : FmDataBrowser.List(TDocumentKind::AcousticMaterial))
    if (TFmAcousticMat* material = AcousticMaterialOf(w.get()); material && material->modified)
      docs.push_back(
          {TUnsavedKind::AcousticMaterial, w->Caption(), [material] { material->SaveAs1Click(); }});
  return docs;
}

} // namespace quelmar
