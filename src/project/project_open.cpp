#include <algorithm>
#include <cmath>
#include <numbers>

#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/result_file_stamps.h"
#include "project/result_replacement.h"
#include "project/result_window_commands.h"
#include "project/save_prompt.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver/settings_section.h"

namespace quelmar {

namespace {

// The box dialog's unit for a length unit, compared with a relative tolerance of 1e-5.
void DetectUnit(double lengthUnit) {
  struct Unit {
    double metres;
    bool metric;
    int index;
  };
  static constexpr Unit kUnits[] = {{1, true, 0},       {0.01, true, 1},     {0.001, true, 2},
                                    {1e-6, true, 3},    {2.54e-5, false, 0}, {0.0254, false, 1},
                                    {0.3048, false, 2}, {1609.344, false, 3}};
  for (const Unit& u : kUnits)
    if (std::fabs(lengthUnit - u.metres) <= 1e-5 * u.metres) {
      ProjectView.CbMetric = u.metric;
      ProjectView.UnitIndex = u.index;
      return;
    }
}

// Clears what belongs to the open project before the new one takes its place.
void ResetForNewProject(const std::string& fileName) {
  if (ProjectServices.SaveModifiedDocuments) ProjectServices.SaveModifiedDocuments();
  // Unsaved results of the previous project are given up with it: a later save of this one must
  // never take them for its own.
  DiscardRunTemporaryFiles();
  // Groups, the clipboard and the undo history hold the old shapes by pointer: let them go before
  // the layout starts over (the old mesh, planes and standards go with it).
  for (const auto& shape : ListaOggetti)
    NotifyShapeRemoving(shape.get());
  ResetLayoutState();
  ProjectResults.ResultsAvailable = false;
  FileErrorText.clear();
  NumConductorLevels = 1;
  NumEditLevels = 2;
  ClearAsymptoticInfoService();
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = true; });
  ProjectSolverData.awg = 0;
  RefPlaneCheckPending = true;
  CbAutoresizeChecked = false;
  if (ProjectServices.ResetProjectWindows) ProjectServices.ResetProjectWindows();
  if (ProjectServices.ClearDescription) ProjectServices.ClearDescription();
  ProjectFileName = fileName;
  DataForm.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(fileName), "");
  ClearVariableModels();
  ProjectSolverData.macromodelAvailable = false;
  LayerNames.clear();
}

// Puts a completely read geometry in place of the open project.
void TakeGeometry(ProjectGeometry& g, const std::string& fileName) {
  FileVersion = g.FileVersion;
  LengthUnit = g.Header.LengthUnit;
  DetectUnit(LengthUnit);
  ProjectView.ApplicationTitle = " ORLIX: " + ExtractFileName(fileName);
  BoxDimX = g.Header.BoxDimX;
  BoxDimZ = g.Header.BoxDimZ;
  TLayerStack stack = LayerStack;
  stack.NSubs = g.Header.NSubs;
  ReplaceLayerStack(stack);
  ResultFrequencyCount = g.Header.ResultFrequencyCount;
  DataForm.CkSaveMatrix = g.Header.SaveMatrix;
  ListaOggetti = std::move(g.Shapes);
  ListaPorte = std::move(g.Ports);
  // The waveguide calibration needs a two-port.
  ProjectView.WaveguideCalibrationEnabled = ListaPorte.size() == 2;
  ProjectSolverData.CalibrationToolEnabled = ProjectView.WaveguideCalibrationEnabled;
  if (g.HasVariablesTable) ApplyVariableTable(g.Table);
  LayerNames = std::move(g.LayerNames);
}

// Evaluates the variables of the file and the quantities that use them; errors are shown and
// opening goes on.
void EvaluateVariables() {
  if (FmVariables.ValueListEditor1.empty()) return;
  const std::string text = "Error in handling variables; check if the structure was correctly loaded: ";
  try {
    if (ProjectServices.UpdateVariables)
      ProjectServices.UpdateVariables();
    else
      FmVariables.UpdateVariables();
  } catch (const std::exception& e) {
    ShowProjectError(text + " " + e.what());
  }
  try {
    if (ProjectServices.UpdateShapesOnVariables) ProjectServices.UpdateShapesOnVariables();
    FmVariables.ValueListEditor2 = FmVariables.ValueListEditor1;
  } catch (const std::exception& e) {
    ShowProjectError(text + e.what());
  }
}

void FinishLayout(const std::string& fileName) {
  CurrentDLayer = NSubs - 2;
  // Highest layer first, keeping the file's order within a layer.
  std::stable_sort(ListaOggetti.begin(), ListaOggetti.end(),
                   [](const auto& a, const auto& b) { return a->DLayer > b->DLayer; });
  RedrawLayout(true);
  UpdateListUsedFiles(fileName);
  if (FileVersion <= 4)
    MessageDlg("This file has been generated by a previous version of ORLIX: while it can be opened without "
               "problems, if you have to modify it or running a simulation, please check  the mesh options; "
               "note that in the present version the \"Border mesh ratio\" refers to the box",
               mtInformation, {mbOK}, 0);
  ProjectView.Caption = FileVersion == 1 ? " ORLIX: loaded " + fileName + " (File version older than 3.24)"
                                         : " ORLIX: loaded " + fileName + "; " + SavedByVersion;
  if (ProjectSolverData.awg == 0) ProjectSolverData.awg = std::max(BoxDimX, BoxDimZ);
  if (ProjectServices.LayoutLoaded) ProjectServices.LayoutLoaded();
  ProjectView.SenseLayerMenuRemove = SenseLayerOn;
}

void ShowSuggestions() {
  ProjectView.CellSizeText =
      FloatToStr(static_cast<double>(DefaultCellMicrometres(CellsPerWavelength)) * 1e-6 / LengthUnit);
  DataForm.Labsuggnapp = IntToStr(SuggestedAsymptoticModes(BoxDimX, NMax));
  DataForm.Labsuggmapp = IntToStr(SuggestedAsymptoticModes(BoxDimZ, MMax));
}

// Results, asymptotic information, description and chart settings saved beside the project.
void LoadSideFiles(const std::string& fileName, const char* resultsQuestion) {
  ProjectView.ResultCommandsEnabled = false;
  if (ProjectServices.DisableResultCommands) ProjectServices.DisableResultCommands();
  InvalidateAnimation();
  DataForm.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(fileName), "");
  DataFileName = ChangeFileExt(fileName, ".dat");
  if (ResultFrequencyCount > 0 && ResultsFileBelongsToProject(DataFileName, FileExists(DataFileName))) {
    if (MessageDlg(resultsQuestion, mtConfirmation, mbOKCancel, mrCancel) == mrOk &&
        ProjectServices.RunResultsFromFile) {
      ProjectServices.RunResultsFromFile();
    }
    const std::string mp = ChangeFileExt(fileName, ".~mp");
    if (AsymptoticOn && FileExists(mp) && ProjectServices.LoadAsymptoticInfo) {
      LogAdd(
          "Attempting to load asymptotic information from file...It may take a few minutes; please wait...");
      ProcessMessages();
      ProjectServices.LoadAsymptoticInfo(mp);
      LogAdd(FileErrorText.empty() ? std::string("Successfully done") : "Error: " + FileErrorText);
    }
  }
  const std::string des = ChangeFileExt(fileName, ".des");
  if (FileExists(des) && ProjectServices.LoadDescription) ProjectServices.LoadDescription(des);
  if (ProjectServices.LoadGraphicSettings)
    ProjectServices.LoadGraphicSettings(ChangeFileExt(fileName, ".gos"));
}

} // namespace

// A script named by a project file runs only when the user says so, each time, and never in an
// unattended run, whatever the file or the warning preference say.
void OfferAutoRunScripts() {
  if (!ProjectServices.AutoRunScripts) return;
  for (const std::string& script : ProjectServices.AutoRunScripts()) {
    if (IsUnattended()) {
      LogAdd("Script " + script + " not run: no one to confirm it");
      continue;
    }
    if (MessageDlg("Execute script " + script, mtConfirmation, mbYesNo, mrNo) == mrYes &&
        ProjectServices.RunScript)
      ProjectServices.RunScript(script);
  }
}

int SuggestedAsymptoticModes(double boxDim, int maxModes) {
  const double epsMax = MaxLayerPermittivity(EpsLayer, NSubs);
  const double s = std::sqrt(std::max(epsMax, 12.0));
  // Modes up to about the wavenumber in the densest layer at the top frequency: k d 2 / pi.
  const double estimate = s * K0PerGHz * FMaxGHz * boxDim * 2 / std::numbers::pi;
  const long long n = std::isfinite(estimate) ? std::max<long long>(Round(std::min(estimate, 1e9)), 3) : 3;
  return static_cast<int>(std::min<long long>(n, maxModes));
}

long long DefaultCellMicrometres(int cellsPerWavelength) {
  const double epsMax = MaxLayerPermittivity(EpsLayer, NSubs);
  // The wavelength in micrometres divided by the cells per wavelength and by epsMax itself.
  const double r = SpeedOfLight / (FMaxGHz * 1000 * cellsPerWavelength * epsMax);
  return std::isfinite(r) ? std::max<long long>(Round(std::min(r, 1e15)), 1) : 1;
}

namespace {

// Touchstone outputs beside the project that are not those it was saved with (a save cut short
// between its renames, another run's files) are named in the log; they stay where they are.
void LogForeignResultFiles(const std::string& fileName) {
  TResultFileStamps stamps;
  for (const std::string& text : ProjectSolverData.ResultsFiles)
    if (const auto stamp = ParseResultFileStamp(text)) stamps.push_back(*stamp);
  for (const std::string& line : ForeignResultFiles(fileName, stamps))
    LogAdd(line);
}

// How far a project file was read: not at all (the open project is untouched), its geometry
// only (the solver-settings section failed, FileErrorText says why), or completely.
enum class OpenDepth { NotRead, GeometryOnly, Complete };

// The project file's text as a caller read it: its bytes, or the I/O code of the read that failed.
struct TReadProjectText {
  const std::string& Text;
  int Code;
};

OpenDepth ReadProjectFile(const std::string& fileName, const TReadProjectText* given = nullptr) {
  // A save of this project killed half-way kept the result files it was replacing beside them.
  if (const int restored = RecoverInterruptedSave(fileName); restored > 0)
    LogAdd("The save of " + fileName + " was interrupted: " + std::to_string(restored) +
           " result files it had replaced were put back");
  // Everything is read and checked before the open project is touched.
  PascalTextReader r =
      given ? PascalTextReader::FromString(given->Text) : PascalTextReader::OpenFile(fileName);
  if (const int code = given ? given->Code : r.IOResult(); code != 0) {
    ShowProjectError(
        "Unable to open " + fileName + ": " +
        (NonRegularFileExists(fileName) ? std::string("not a regular file") : IOErrorMessage(code)));
    return OpenDepth::NotRead;
  }
  const std::string tag = r.ReadLine();
  const int version = FileVersionFromTag(tag);
  if (version == 0) {
    Beep();
    if (tag.find("ORLIX") != std::string::npos)
      ShowProjectError("File belongs to a newer version of ORLIX; unable to handle " + fileName + " (" + tag +
                       ")");
    else
      ShowProjectError("Wrong format or version" + fileName + " (" + tag + ")");
    FileErrorText = "Not loaded";
    return OpenDepth::NotRead;
  }
  ProjectGeometry g;
  if (ReadProjectGeometry(r, version, g) != 0) {
    ShowProjectError("Error encountered while reading " + fileName + (g.Fault.empty() ? "" : ": " + g.Fault));
    return OpenDepth::NotRead;
  }

  ResetForNewProject(fileName);
  TakeGeometry(g, fileName);
  EvaluateVariables();
  ReadProjectSolverSection(r, fileName,
                           ProjectServices.SectionHost ? ProjectServices.SectionHost() : nullptr);
  LogForeignResultFiles(fileName);
  ClearProjectModified();
  FinishLayout(fileName);
  return FileErrorText.empty() ? OpenDepth::Complete : OpenDepth::GeometryOnly;
}

} // namespace

bool OpenFile(const std::string& fileName) {
  return ReadProjectFile(fileName) == OpenDepth::Complete;
}

bool OpenFileFromText(const std::string& fileName, const std::string& text, int readCode) {
  const TReadProjectText given{text, readCode};
  return ReadProjectFile(fileName, &given) == OpenDepth::Complete;
}

namespace {

SavePromptResult AskSaveModified(bool underItsName) {
  if (!ProjectModified) return SavePromptResult::GoOn;
  switch (
      MessageDlg("The current work has not been saved: Save now?", mtWarning, mbYesNoCancel, 0, mrCancel)) {
  case mrNo:
    return SavePromptResult::GoOn;
  case mrYes:
    return (underItsName ? Save2Click() : ToolBSaveClick()) ? SavePromptResult::GoOn
                                                            : SavePromptResult::NotSaved;
  default:
    return SavePromptResult::Cancelled;
  }
}

} // namespace

SavePromptResult AskSaveModifiedProject() {
  return AskSaveModified(false);
}

SavePromptResult AskSaveModifiedProjectUnderItsName() {
  return AskSaveModified(true);
}

bool ReopenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles) {
  return OpenChosenProject(name, beforeSideFiles, ReopenResultsQuestion);
}

bool ToolBOpenClick(const std::string& chosenName) {
  // Work is only given up when the user says No or the save went through.
  const SavePromptResult prompt = AskSaveModifiedProject();
  if (prompt == SavePromptResult::NotSaved) return false;
  FmEvents.ClearWindow1Click();
  if (prompt == SavePromptResult::Cancelled) return false;
  std::string name = chosenName;
  if (name.empty()) {
    if (!ProjectServices.ChooseOpenName) return false;
    const std::optional<std::string> chosen = ProjectServices.ChooseOpenName(ProjectFileName);
    if (!chosen || chosen->empty()) return false;
    name = *chosen;
  }
  return OpenChosenProject(name);
}

bool OpenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles,
                       const char* resultsQuestion) {
  const OpenDepth depth = ReadProjectFile(name);
  if (depth == OpenDepth::NotRead) {
    if (!FileErrorText.empty()) {
      ShowProjectError(FileErrorText);
      FileErrorText.clear();
    }
    return false;
  }
  ShowSuggestions();
  if (!FileErrorText.empty()) {
    Beep();
    ShowProjectError(FileErrorText);
    FileErrorText.clear();
  } else {
    if (beforeSideFiles) beforeSideFiles();
    LoadSideFiles(name, resultsQuestion);
  }
  OfferAutoRunScripts();
  return depth == OpenDepth::Complete;
}

} // namespace quelmar
