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
#include "design/tuner_window.h"
#include "design/variables_sheet.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/source_choice.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_state.h"
#include "project/solver_section_link.h"
#include "solver/settings_section.h"

namespace quelmar {

void InstallDesignWiring() {
  // The project names its local scripts and the media documents whose file exists, as the
  // browser lists them (kinds this program has no window for keep the names the file gave), and
  // after them those of each kind it did not open.
  FmDataBrowser.DocumentsChanged = [] {
    SolverSectionData& data = ProjectSolverData;
    if (FmDataBrowser.CanCreate(TDocumentKind::Script)) {
      data.Scripts.clear();
      for (TDocumentWindow* w : FmDataBrowser.Scripts(false))
        data.Scripts.push_back({w->PathName(), w->AutoRun()});
      for (const TLoadCommand& c : data.UnopenedDocuments)
        if (c.Key == "//CMDLOADSCRIPT=" || c.Key == "//CMDLOADAUTORUNSCRIPT=")
          data.Scripts.push_back({c.Value, c.Key == "//CMDLOADAUTORUNSCRIPT="});
    }
    if (FmDataBrowser.CanCreate(TDocumentKind::Multimedia)) {
      data.MultimediaDocs = FmDataBrowser.MediaFiles();
      for (std::string& name : UnopenedNames(data, {"//CMDLOADMULTIMEDIADOC="}))
        data.MultimediaDocs.push_back(std::move(name));
    }
    data.AcousticMaterialFiles.clear();
    for (const auto& w : FmDataBrowser.List(TDocumentKind::AcousticMaterial))
      if (const TFmAcousticMat* material = AcousticMaterialOf(w.get()))
        data.AcousticMaterialFiles.push_back(material->filename);
    for (std::string& name : UnopenedNames(data, {"//CMDLOADACOUSTICMAT="}))
      data.AcousticMaterialFiles.push_back(std::move(name));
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
  // The post-processing windows de-embed the current simulation as the export command does.
  NetdataServices.FitWithoutSvd = [] { return FmInterpolate.cbNoSVD; };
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

} // namespace quelmar
