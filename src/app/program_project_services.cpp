#include "app/program_project_services.h"

#include "app/description_window.h"
#include "app/frame_presentation.h"
#include "cadexchange/cad_translation.h"
#include "charts/charts_wiring.h"
#include "design/adaptive_sweep.h"
#include "design/design_project_parts.h"
#include "design/macro_model.h"
#include "design/variables_sheet.h"
#include "layout/run_inputs.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "project/computation_command.h"
#include "project/project_state.h"
#include "project/side_files_load.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_file.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool TProgramProjectServices::SaveGraphicSettings(const std::string& gosName) {
  return SaveProjectGraphicSettings(gosName);
}
void TProgramProjectServices::LoadGraphicSettings(const std::string& gosName) {
  LoadProjectGraphicSettings(gosName);
}
bool TProgramProjectServices::SaveMacroModel(const std::string& mmdName) {
  return SaveMacroModelBeside(mmdName);
}

// The ".~mp" beside the project: the asymptotic matrices of the main structure and of every
// side's standard, sized by the last numbering (the run's, or the results rebuild's).
void TProgramProjectServices::SaveAsymptoticInfo(const std::string& mpName) {
  // The matrices are kept with the project only while "&Save EM computation" is checked.
  if (!DataForm.CkSaveMatrix) return;
  quelmar::SaveAsymptoticInfo(mpName, ProjectTailCache, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                              NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
}
void TProgramProjectServices::LoadAsymptoticInfo(const std::string& mpName) {
  quelmar::LoadAsymptoticInfo(mpName, ProjectTailCache, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                              NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
  // A save keeps only a tail of the project it writes (SaveAsymptoticFile): the tail read back is
  // that of the project just opened.
  if (AsymptoticAvailable) ProjectTailCache.inputs = TailInputsFingerprint();
}

bool TProgramProjectServices::SaveDescription(const std::string& desName) {
  return SaveProjectDescription(desName);
}
void TProgramProjectServices::LoadDescription(const std::string& desName) {
  LoadProjectDescription(desName);
}
void TProgramProjectServices::ClearDescription() {
  FormDescription.Clear();
}

void TProgramProjectServices::RunResultsFromFile() {
  TComputationHost host(*this);
  RebuildStoredResults(host);
}

// Serving an automation host: the project files record it and skip what a host does not want.
bool TProgramProjectServices::EmbeddedMode() {
  return quelmar::EmbeddedMode;
}
void TProgramProjectServices::SaveModifiedDocuments() {
  quelmar::SaveModifiedDocuments();
}
// New and Open drop the background drawing with the project it was imported into (an import
// that discards the layout runs New before it keeps its own drawing, so that one stays), then
// the design windows of the previous project.
void TProgramProjectServices::ResetProjectWindows() {
  ClearDXFImage();
  ResetDesignWindows();
}
void TProgramProjectServices::LayoutLoaded() {
  TEditorProjectServices::LayoutLoaded();
  DesignLayoutLoaded();
}
SolverSectionHost* TProgramProjectServices::SectionHost() {
  return &DesignSectionHost();
}
std::vector<TAcousticMaterialLink> TProgramProjectServices::AcousticMaterialLinks() {
  return AcousticMaterialLinksOfWindows();
}
void TProgramProjectServices::CollectInterpolationSettings(SolverSectionData& data) {
  FmInterpolate.CollectSolverData(data);
}
void TProgramProjectServices::ShowInterpolationSettings(const SolverSectionData& data) {
  FmInterpolate.ShowSolverData(data);
}
void TProgramProjectServices::StartAdaptiveSweep() {
  FmInterpolate.BRunClick();
}
// A ".GDS" file on the command line is imported into the new project without a dialog.
bool TProgramProjectServices::ImportGDSFile(const std::string& gdsName) {
  return quelmar::ImportGDSFile(gdsName, true);
}
// The main window's title and the tray icon's hint.
void TProgramProjectServices::ShowApplicationTitle(const std::string& title) {
  FramePresentation.SetApplicationTitle(title);
}

void TProgramProjectServices::UpdateVariables() {
  VariablesSheet.UpdateVariables();
}
void TProgramProjectServices::UpdateShapesOnVariables() {
  VariablesSheet.UpdateShapesOnVariables();
}
bool TProgramProjectServices::IncludesVariables(const std::string& text) {
  return VariablesSheet.IncludesVariables(text);
}

std::vector<std::string> TProgramProjectServices::AutoRunScripts() {
  std::vector<std::string> paths;
  for (bool global : {false, true})
    for (TDocumentWindow* w : FmDataBrowser.Scripts(global))
      if (w->AutoRun()) paths.push_back(w->PathName());
  return paths;
}
void TProgramProjectServices::RunScript(const std::string& pathName) {
  for (bool global : {false, true})
    for (TDocumentWindow* w : FmDataBrowser.Scripts(global))
      if (w->PathName() == pathName) return w->Run2Click();
}

} // namespace quelmar
