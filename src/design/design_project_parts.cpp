#include "design/design_project_parts.h"

#include <functional>
#include <string>
#include <utility>

#include "design/acoustic_material.h"
#include "design/adaptive_sweep.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/tuner_window.h"
#include "netdata/data_browser.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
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
  // A circuit window with the netlist, as its own Open loads it.
  bool LoadCircuit(const std::string& name, std::string& error) override {
    if (!FmDataBrowser.CanCreate(TDocumentKind::CircuitSolver)) return FileExists(name);
    return FmDataBrowser.LoadCircuit(name, &error);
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
  std::vector<std::pair<std::string, double>> AcousticMaterialParameters(const std::string& name) override {
    return quelmar::AcousticMaterialParameters(name);
  }
};

BrowserSectionHost sectionHost;

} // namespace

std::vector<TUnsavedDocument> UnsavedDocumentsOfWindows() {
  std::vector<TUnsavedDocument> docs;
  for (const auto& [kind, list] : {std::pair{TUnsavedKind::Circuit, TDocumentKind::CircuitSolver},
                                   std::pair{TUnsavedKind::SpiceModel, TDocumentKind::SpiceExtractor}})
    for (const auto& w : FmDataBrowser.List(list))
      if (w->Unsaved()) docs.push_back({kind, w->Caption(), [window = w.get()] { window->SaveUnsaved(); }});
  for (const auto& w : FmDataBrowser.List(TDocumentKind::AcousticMaterial))
    if (TFmAcousticMat* material = AcousticMaterialOf(w.get()); material && material->modified)
      docs.push_back(
          {TUnsavedKind::AcousticMaterial, w->Caption(), [material] { material->SaveAs1Click(); }});
  return docs;
}

std::vector<TAcousticMaterialLink> AcousticMaterialLinksOfWindows() {
  std::vector<TAcousticMaterialLink> links;
  for (const auto& w : FmDataBrowser.List(TDocumentKind::AcousticMaterial))
    if (const TFmAcousticMat* material = AcousticMaterialOf(w.get()); material && !material->varEps.empty())
      links.push_back({material->filename, {material->varEps, material->varTand}});
  return links;
}

void SaveModifiedDocuments() {
  for (const TUnsavedDocument& doc : UnsavedDocumentsOfWindows())
    if (MessageDlg(UnsavedDocumentQuestion(doc), mtInformation, mbYesNo, 0, mrNo) == mrYes) doc.Save();
}

void ResetDesignWindows() {
  // The documents the previous project named go with its windows, those it could not open (a file
  // gone from its folder) included: the next project names none of them.
  SolverSectionData& named = ProjectSolverData;
  named.UnopenedDocuments.clear();
  named.DataSourceFiles.clear();
  named.Scripts.clear();
  named.MultimediaDocs.clear();
  named.AcousticMaterialFiles.clear();
  FmDataBrowser.ResetForNewProject();
  FmInterpolate.ResetToDefaults();
  // The opened sheet's "Tune?" cells make the tuner's panels again.
  FmTuner.RemoveAllPanels();
  // The previous project's model never passes to the next one.
  FmMacroModel.ResetMacroModel();
}

void DesignLayoutLoaded() {
  // An opened project's "Optimize Macromodel" box holds when its model came with it.
  OptimizerWindow.CbOnMacroModel = ProjectSolverData.CbOnMacroModel && FmMacroModel.macromodelAvailable;
  OptimizerWindow.NotifyChanged();
}

SolverSectionHost& DesignSectionHost() {
  return sectionHost;
}

} // namespace quelmar
