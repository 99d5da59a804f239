// New and Reopen. New keeps the box, the stack, the solver settings, the layer names and the unit
// of the project it replaces, with the variables and acoustic materials the stack's expressions
// read, and resets everything else that belongs to a project, except the optimizer's set-up:
// only its goal list and variable grid go; Reopen opens a project of the recent list through the
// project reader with its side files.
#include <cctype>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/stored_results.h"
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
#include "solver/settings_section.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"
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

// The names an expression reads, upper-cased as the parser compares them (function names
// included: no variable row bears one). A number's exponent ("1e-3") is no name.
void AddNamesRead(std::string_view text, std::set<std::string>& names) {
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < text.size();) {
    if (digit(text[i]) || text[i] == '.') {
      while (i < text.size() && (digit(text[i]) || text[i] == '.'))
        ++i;
      if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && digit(text[j])) {
          i = j;
          while (i < text.size() && digit(text[i]))
            ++i;
        }
      }
    } else if (letter(text[i])) {
      std::string name;
      while (i < text.size() && (letter(text[i]) || digit(text[i])))
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
      names.insert(std::move(name));
    } else {
      ++i;
    }
  }
}

std::string UpperTrimmed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The stack a new project keeps may give a layer's value by a project variable ("eps2= er"):
// the rows that define what its expressions read, and what those rows read in turn, stay with
// it, in their order; every other row, and every value the previous project's variables left in
// the parser, goes. Without them the new project's file would name a variable that no road can
// open, and its runs would use the previous project's values. The names the stack and its kept
// rows read, upper-cased.
std::set<std::string> KeepVariablesOfTheStack() {
  std::set<std::string> read;
  for (int i = 1; i <= NSubs; ++i)
    for (const LayerTextArray* texts : {&EpsExpr, &MuExpr, &SigmaExpr, &TandExpr, &HExpr})
      AddNamesRead((*texts)[static_cast<std::size_t>(i)], read);
  const std::vector<std::string>& rows = FmVariables.ValueListEditor1;
  std::vector<bool> keep(rows.size(), false);
  // A row reads only rows above it: from the last up, each kept row adds what it reads.
  for (std::size_t k = rows.size(); k-- > 0;) {
    const std::string name = UpperTrimmed(TFmVariables::RowName(rows[k]));
    if (name.empty() || !read.contains(name)) continue;
    keep[k] = true;
    AddNamesRead(TFmVariables::RowValue(rows[k]), read);
  }
  std::vector<std::string> kept;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (keep[k]) kept.push_back(rows[k]);
  ClearVariableModels();
  ExprParser.ClearVariables();
  // Neither optimised nor tuned: the optimizer's and the tuner's set-ups were the previous
  // project's.
  for (const std::string& row : kept) {
    FmVariables.ValueListEditor1.push_back(row);
    FmOptimizer.GridVariables.push_back({TFmVariables::RowName(row), "N", "", "", "N"});
  }
  FmVariables.ValueListEditor2 = FmVariables.ValueListEditor1;
  FmVariables.VariableModified = false;
  // They gave the kept layers' values a moment ago and give them again.
  try {
    FmVariables.UpdateVariables();
  } catch (const std::exception& e) {
    LogAdd("New project: the variables of the layer stack: " + std::string(e.what()));
  }
  return read;
}

// The files of the acoustic materials whose variables `read` names: the kept stack's values follow
// the material at each frequency of a run, so the new project keeps the link, not a value of it.
std::vector<std::string> MaterialsTheStackReads(const std::set<std::string>& read,
                                                TProjectServices& services) {
  std::vector<std::string> files;
  for (const TAcousticMaterialLink& link : services.AcousticMaterialLinks())
    for (const std::string& name : link.Variables)
      if (read.contains(UpperTrimmed(name))) {
        files.push_back(link.File);
        break;
      }
  return files;
}

// Each material opened again from its file and linked, as opening a project does. One that cannot
// be is logged and stays named by the project, so that its file is asked for when it opens.
void KeepAcousticMaterials(const std::vector<std::string>& files, TProjectServices& services) {
  if (files.empty()) return;
  SolverSectionHost* host = services.SectionHost();
  for (const std::string& file : files) {
    try {
      if (!host) throw std::runtime_error("no material window can be made");
      host->LoadAcousticMaterial(file);
    } catch (const std::exception& e) {
      LogAdd("New project: the acoustic material " + file +
             ", whose variables the layer stack reads, could not be opened: " + e.what() +
             "; the project keeps naming it");
      ProjectSolverData.UnopenedDocuments.push_back({"//CMDLOADACOUSTICMAT=", file});
    }
  }
  if (FmDataBrowser.DocumentsChanged) FmDataBrowser.DocumentsChanged();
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
  const std::vector<std::string> materials = MaterialsTheStackReads(KeepVariablesOfTheStack(), services);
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
  // previous project's run, nor any reader take it for the new project's.
  EmptySimulationStore();
  // Nor does its save count the previous project's frequencies as its own results.
  ResultFrequencyCount = 0;
  // Nor do the charts made again show them, or offer its de-embedding: the new project has
  // computed nothing and has no port on any wall.
  MarkResultsStale(StaleResults);
  SideHasPorts = {};
  services.ResetProjectWindows();
  KeepAcousticMaterials(materials, services);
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
  LinesWithoutNumber.clear();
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
  DropSenseLayerForNewProject();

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
