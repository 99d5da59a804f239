#include "app/program_layout_services.h"

#include "design/acoustic_material.h"
#include "design/optimizer_window.h"
#include "layout/run_inputs.h"
#include "netdata/data_browser.h"
#include "project/preferences.h"
#include "project/project_state.h"

namespace quelmar {

// The editor's port list, then the optimiser's.
void TProgramLayoutServices::PortsChanged(int portCount) {
  TEditorLayoutServices::PortsChanged(portCount);
  OptimizerWindow.InitializeListOfPorts(portCount);
}
// A port edited, added or removed: the charts redraw their current-simulation traces.
void TProgramLayoutServices::PlotData(bool anyway) {
  FmDataBrowser.PlotData(anyway);
}

// What a run takes from the windows above the layout: the analysis settings' wideband-mesh box
// and the calibration's correction near resonances (the de-embedded export), the preferences'
// solver, and every linked acoustic material, whose grid gives its two variables at each
// frequency (their values are the run's to write; the grid and the variables it reads are inputs).
void TProgramLayoutServices::AddRunInputs(TRunInputsSum& sum) {
  sum.Value(ProjectSolverData.CBAutoDel);
  sum.Value(ProjectSolverData.cbCorrect);
  sum.Value(FmPreferences.RadioSolver.ItemIndex);
  for (const auto& window : FmDataBrowser.List(TDocumentKind::AcousticMaterial)) {
    const TFmAcousticMat* material = AcousticMaterialOf(window.get());
    if (material == nullptr || material->varEps.empty() || material->varTand.empty()) continue;
    sum.DefinedByThisSum(material->varEps);
    sum.DefinedByThisSum(material->varTand);
    sum.Text(material->varEps);
    sum.Text(material->varTand);
    sum.Value(material->GridMaterials.size());
    for (const TAcousticRow& row : material->GridMaterials)
      for (const std::string& cell : row)
        sum.Expression(cell);
  }
}

} // namespace quelmar
