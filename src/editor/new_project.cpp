// New and Reopen. New keeps the box, the stack, the solver settings, the layer names and the unit
// of the project it replaces, and resets everything else that belongs to a project; Reopen opens
// a project of the recent list through the project reader with its side files.
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/project_file_on_disk.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/result_window_commands.h"
#include "project/save_prompt.h"
#include "project/substrate_window.h"
#include "project/variable_models.h"
#include "solver/current_file.h"
#include "solver_settings/project_folder.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The result windows of the previous project's run can show nothing of the new, empty one, and
// a project without ports has no waveguide to calibrate.
void DisableResultCommands(TFmEditShape& e) {
  for (const char* n :
       {"N3DGraph1", "ToolBCurrents", "ToolBDeEmb", "DeembeddingLineparameters1", "ToolBAnim", "TBWvGCal"})
    e.Control(n).Enabled = false;
  ProjectView.ResultCommandsEnabled = false;
  ProjectView.WaveguideCalibrationEnabled = false;
  DiscardAnimation();
}

} // namespace

bool TFmEditShape::New1Click(TProjectServices& services) {
  if (RefusedWhileComputing()) return false;
  const SavePromptResult prompt = AskSaveModifiedProjectUnderItsName(services);
  // Circuits, SPICE models and material definitions are offered for saving even after Cancel.
  services.SaveModifiedDocuments();
  // A save that was cancelled or failed keeps the work, as Cancel does.
  if (prompt != SavePromptResult::GoOn) return false;

  // Defaults of the windows that belong to a project; a calibration or a macro model the
  // previous project named but could not load is that project's.
  ProjectSolverData.cbCorrect = FmPreferences.cbAutocorrectCal;
  ProjectSolverData.CarriedCalFile.clear();
  ProjectSolverData.CarriedCalibrationAtPort = {};
  ProjectSolverData.CarriedMacroModel.clear();
  ClearVariableModels();
  DisableResultCommands(*this);

  FitInGrid = FitInGridChoice = true;
  CbAutoresizeChecked = false;
  GridForm1.CkFit = true;
  GridX = GridZ = 32;
  GridForm1.EGridx.SetText("32");
  GridForm1.EGridz.SetText("32");
  FmMeshOption.Erx = GridForm1.EGridx.Text;
  FmMeshOption.Erz = GridForm1.EGridz.Text;
  // The free-space wavelength at the top frequency over the cells per wavelength and over the
  // largest permittivity itself, in display units, not rounded.
  const double cell = SpeedOfLight / (FMaxGHz * 1e9 * CellsPerWavelength *
                                      MaxLayerPermittivity(EpsLayer, NSubs) * LengthUnit);
  FmMeshOption.Ex = FmMeshOption.Ez = FloatToStrF(cell, FloatFormat::General, 15, 0);

  // Results of the previous project that were never saved go with it: a later save of the new
  // project must not take them for its own.
  DiscardProjectRunOutputs();
  // No results before the default charts are made again: a new "Graph 1" must not plot the
  // previous project's run.
  ProjectResults.ResultsAvailable = false;
  // Nor does its save count the previous project's frequencies as its own results.
  ResultFrequencyCount = 0;
  services.ResetProjectWindows();
  services.ClearDescription();
  FmEditShape.DropReferenceBitmap();

  ResetListeOggetti();
  FileVersion = 15;
  // Dropping stored asymptotic information marks a project changed: drop it first, so that the
  // new, empty project does not ask to be saved.
  ClearAsymptoticInfoService();
  ClearProjectModified();
  FmEvents.ClearWindow1Click();
  FileErrorText.clear();
  NumConductorLevels = 1;
  NumEditLevels = 2;
  for (const auto& s : ListaOggetti)
    ShapeRemoving(s.get());
  ListaOggetti.clear();
  ListaPorte.clear();
  // The new project's names come before its ports: the charts name their first trace after the
  // project when the ports are set.
  DataForm.EOutFileName = "YUntitled";
  const std::string folder = NewProjectFolder();
  ProjectFileName = folder + kUntitledProject;
  // The offered name may be an earlier project's file: saving there asks first.
  ForgetProjectFile();
  Caption = ProjectFileName;
  ProjectView.Caption = ProjectFileName;
  SetProjectApplicationTitle(" ORLIX : " + ProjectFileName, services);
  DataFileName = folder + "Untitled.dat";
  NotifyPortsChanged(0);
  if (SenseLayerOn) AddSenseLayerForAntennacalculation1Click();

  DrawShapes(true);
  DataForm.SetCbAutoZentrix(FmPreferences.CbZentrix);
  Panel1Resize();

  NotifyChanged();
  if (FmPreferences.CbAllocateRendering) services.AddNewProjectRenderedView();
  return true;
}

void TFmEditShape::VoceMenuOnClick(int tag) {
  if (RefusedWhileComputing()) return;
  if (tag < 0 || tag >= static_cast<int>(UsedFilesList.size())) return;
  const std::string path = UsedFilesList[static_cast<std::size_t>(tag)];
  const SavePromptResult prompt = AskSaveModifiedProjectUnderItsName();
  if (prompt == SavePromptResult::GoOn) {
    FmEvents.ClearWindow1Click();
    // Opening sets the commands as the Open command does: the result commands wait for a run,
    // the waveguide calibration follows the ports read.
    ReopenChosenProject(path, {});
  } else {
    // The project stays; its own scripts are offered as after an open.
    OfferAutoRunScripts();
  }
  StatusPanel1 = EditModeText;
  NotifyChanged();
}

} // namespace quelmar
