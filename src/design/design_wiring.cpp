#include "design/design_wiring.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "design/acoustic_material.h"
#include "design/adaptive_sweep.h"
#include "design/batch_planner.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "design/variables_sheet.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/source_choice.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/solver_section_link.h"
#include "solver/settings_section.h"

namespace quelmar {

namespace {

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
  std::string LoadCalFile(const std::string& name) override { return LoadProjectCalibration(name); }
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

BrowserSectionHost sectionHost;

} // namespace

void InstallDesignWiring() {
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
  // The post-processing windows de-embed the current simulation as the export command does.
  NetdataServices.FitWithoutSvd = [] { return FmInterpolate.cbNoSVD; };
  // New and Open: traces, data sources, TE10 boxes, then every document window. What the
  // subsystems installed before (the DXF background) is reset as well.
  ProjectServices.ResetProjectWindows = [previous = ProjectServices.ResetProjectWindows] {
    if (previous) previous();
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
  // While a batch or a parametric run goes on, every new log line also lands in its summary.
  FmEvents.CopyToBatchSummary = [](const std::string& line) {
    if (!BatchRunning) return;
    FmBatchPlanner.Memo1.push_back(line);
    FmBatchPlanner.NotifyChanged();
  };
  FmEvents.CopyToParametricSummary = [](const std::string& line) {
    if (!ParametricRunning) return;
    FmParametric.Memo1.push_back(line);
    FmParametric.NotifyChanged();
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
