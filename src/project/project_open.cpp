#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "netdata/stored_results.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_file_cut.h"
#include "project/project_file_on_disk.h"
#include "project/project_format.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/result_file_stamps.h"
#include "project/result_replacement.h"
#include "project/result_window_commands.h"
#include "project/run_input_checks.h"
#include "project/run_leftovers.h"
#include "project/save_prompt.h"
#include "project/side_files_load.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"
#include "project/variable_models.h"
#include "solver/current_file.h"
#include "solver/settings_section.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"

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

// The section's data of a new project: of the program's, only what serves an automation host.
SolverSectionData TakeHostSettings(const SolverSectionData& data) {
  SolverSectionData fresh;
  fresh.EmbeddedMode = data.EmbeddedMode;
  fresh.HostSaveVersion = data.HostSaveVersion;
  return fresh;
}

// Clears what belongs to the open project before the new one takes its place.
void ResetForNewProject(const std::string& fileName, TProjectServices& services) {
  services.SaveModifiedDocuments();
  // Unsaved results of the previous project are given up with it: a later save of this one must
  // never take them for its own.
  DiscardProjectRunOutputs();
  // Groups, the clipboard and the undo history hold the old shapes by pointer: let them go before
  // the layout starts over (the old mesh, planes and standards go with it).
  for (const auto& shape : ListaOggetti)
    NotifyShapeRemoving(shape.get());
  ResetLayoutState();
  // The previous project's results leave the store as at the program's start: the file's own stored
  // results are rebuilt afterwards, and a project without them holds none.
  EmptySimulationStore();
  FileErrorText.clear();
  NumConductorLevels = 1;
  NumEditLevels = 2;
  ClearAsymptoticInfoService();
  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = true; });
  // The layer values' expressions are the previous project's: the next one's variables are
  // evaluated, with every expression-valued quantity, before its section gives its own.
  TLayerStack stack = LayerStack;
  for (LayerTextArray* texts :
       {&stack.EpsExpr, &stack.MuExpr, &stack.SigmaExpr, &stack.TandExpr, &stack.HExpr})
    texts->fill(std::string());
  ReplaceLayerStack(stack);
  // The variables and every value of the section are the file's own: a key or a variable the file
  // does not hold takes its default, never the previous project's.
  ExprParser.ClearVariables();
  ProjectSolverData = TakeHostSettings(ProjectSolverData);
  RefPlaneCheckPending = true;
  CbAutoresizeChecked = false;
  services.ResetProjectWindows();
  services.ClearDescription();
  DiscardAnimation();
  ProjectFileName = fileName;
  DataForm.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(fileName), "");
  ClearVariableModels();
  LayerNames.clear();
}

// Puts a completely read geometry in place of the open project.
void TakeGeometry(ProjectGeometry& g, const std::string& fileName, TProjectWindows& windows) {
  FileVersion = g.FileVersion;
  LengthUnit = g.Header.LengthUnit;
  DetectUnit(LengthUnit);
  SetProjectApplicationTitle(" ORLIX: " + ExtractFileName(fileName), windows);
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
  // A format before the table holds the optimizer's start values.
  ApplyVariableTable(g.HasVariablesTable ? g.Table : VariableTable{});
  LayerNames = std::move(g.LayerNames);
}

const char* const kVariablesErrorText =
    "Error in handling variables; check if the structure was correctly loaded: ";

// Evaluates the variables of the file; an error is shown and opening goes on.
void EvaluateVariables(TProjectVariables& variables) {
  if (FmVariables.ValueListEditor1.empty()) return;
  try {
    variables.UpdateVariables();
  } catch (const std::exception& e) {
    ShowProjectError(std::string(kVariablesErrorText) + " " + e.what());
  }
}

// Evaluates the quantities that use the variables: the shapes' sizes, places and material
// values, which may also read the acoustic materials' variables (loaded by then); an error is
// shown and opening goes on.
void EvaluateShapesOnVariables(TProjectVariables& variables) {
  if (FmVariables.ValueListEditor1.empty()) return;
  try {
    variables.UpdateShapesOnVariables();
    FmVariables.ValueListEditor2 = FmVariables.ValueListEditor1;
  } catch (const std::exception& e) {
    ShowProjectError(kVariablesErrorText + std::string(e.what()));
  }
}

void FinishLayout(const std::string& fileName, TProjectWindows& windows) {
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
  windows.LayoutLoaded();
  ProjectView.SenseLayerMenuRemove = SenseLayerOn;
}

void ShowSuggestions() {
  ProjectView.CellSizeText =
      FloatToStr(static_cast<double>(DefaultCellMicrometres(CellsPerWavelength)) * 1e-6 / LengthUnit);
  DataForm.Labsuggnapp = IntToStr(SuggestedAsymptoticModes(BoxDimX, NMax));
  DataForm.Labsuggmapp = IntToStr(SuggestedAsymptoticModes(BoxDimZ, MMax));
}

// The side files of a project opened on the desktop, loaded through the program's services.
class TOpenedProjectSideFiles : public TSideFilesHost {
public:
  explicit TOpenedProjectSideFiles(TProjectServices& services) : services_(services) {}
  bool FileExists(const std::string& file) const override { return quelmar::FileExists(file); }
  void DisableResultCommands() override {
    ProjectView.ResultCommandsEnabled = false;
    services_.DisableResultCommands();
  }
  void SetOutFileName(const std::string& name) override { DataForm.EOutFileName = name; }
  bool RebuildStoredResults() override {
    services_.RunResultsFromFile();
    return ProjectResults.ResultsAvailable;
  }
  void ShowProjectTitle(const std::string& file) override {
    SetProjectApplicationTitle(" ORLIX: " + ExtractFileName(file), services_);
  }
  bool KeepsAsymptoticInfo() override { return services_.KeepsAsymptoticInfo(); }
  void LoadAsymptoticInfo(const std::string& file) override { services_.LoadAsymptoticInfo(file); }
  void LoadDescription(const std::string& file) override { services_.LoadDescription(file); }
  void LoadGraphicSettings(const std::string& file) override { services_.LoadGraphicSettings(file); }

private:
  TProjectServices& services_;
};

} // namespace

// A script named by a project file runs only when the user says so, each time, and never in an
// unattended run, whatever the file or the warning preference say.
void OfferAutoRunScripts(TProjectScripts& scripts) {
  for (const std::string& script : scripts.AutoRunScripts()) {
    if (IsUnattended()) {
      LogAdd("Script " + script + " not run: no one to confirm it");
      continue;
    }
    if (MessageDlg("Execute script " + script, mtConfirmation, mbYesNo, mrNo) == mrYes)
      scripts.RunScript(script);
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

// Why the solver-settings section that follows the geometry `g` cannot be read ("" when it can),
// found before the open project is touched: the section is tried with the file's variables, on a
// parser of the trial's own, and with the file's ports.
std::string SolverSectionFaultOf(const PascalTextReader& r, const std::string& fileName,
                                 const ProjectGeometry& g, TProjectWindows& windows) {
  // The parser knows the file's variables alone: a name the open project defines is no variable
  // of this file.
  TParser parser;
  parser.ClearVariables();
  TSectionTrial trial{g.FileVersion, g.Header.NSubs, g.Ports.size(), g.Header.LengthUnit, std::move(parser)};
  // The variables as opening evaluates them, row by row until the first that fails (opening shows
  // that error and goes on).
  if (g.HasVariablesTable) try {
      for (const VariableTableRow& row : g.Table.Rows) {
        const std::string name = TFmVariables::RowName(row.SheetRow);
        const std::string value = TFmVariables::RowValue(row.SheetRow);
        if (name.empty() || value.empty()) continue;
        trial.Parser.SetVar(name, EvaluateExpression(trial.Parser, value));
      }
    } catch (const std::exception&) {
    }
  // The acoustic materials the file names are linked before the layer keys are read: their
  // variables are the file's too, unless a variable of the table holds the name already (the link
  // then makes none).
  const TSectionMaterials materials = SectionAcousticMaterials(r, fileName, windows);
  for (const auto& [name, value] : materials.Parameters)
    if (!trial.Parser.VariableExists(name)) trial.Parser.SetVar(name, value);
  PascalTextReader section = r.Copy();
  SolverSectionHost host;
  std::string fault = SolverSectionFault(section, fileName, std::move(trial), host);
  // A layer may read what a material file that cannot be read defines: that file is named first.
  if (fault.empty() || materials.Unreadable.empty()) return fault;
  std::string files;
  for (const auto& [file, why] : materials.Unreadable)
    files += (files.empty() ? "" : ", ") + file + " (" + why + ")";
  const bool one = materials.Unreadable.size() == 1;
  return "Unable to open " + fileName + ": the acoustic material file" + (one ? " " : "s ") + files +
         " it names cannot be read, and the variables " + (one ? "it defines are" : "they define are") +
         " unknown: " + fault;
}

// How far a project file was read: not at all (the open project is untouched), its geometry
// only (the solver-settings section failed, FileErrorText says why), or completely.
enum class OpenDepth { NotRead, GeometryOnly, Complete };

// The project file's text as a caller read it: its bytes, or the I/O code of the read that failed.
struct TReadProjectText {
  const std::string& Text;
  int Code;
};

OpenDepth ReadProjectFile(const std::string& fileName, TProjectServices& services,
                          const TReadProjectText* given = nullptr) {
  // Such a project could never be saved again: its name goes into its files.
  if (const std::string fault = ProjectNameFault(fileName); !fault.empty()) {
    ShowProjectError("Unable to open " + ShowLineBreaks(fileName) + ": " + fault);
    return OpenDepth::NotRead;
  }
  // A save of this project killed half-way kept the result files it was replacing beside them.
  if (const int restored = RecoverInterruptedSave(fileName); restored > 0)
    LogAdd("The save of " + fileName + " was interrupted: " + std::to_string(restored) +
           " result files it had replaced were put back");
  // Everything is read and checked before the open project is touched. The bytes are kept in
  // mind, so that a save can tell when another program has replaced them since.
  std::string bytes;
  const int readCode = given ? given->Code : ReadFileBytes(fileName, bytes);
  const std::string& text = given ? given->Text : bytes;
  PascalTextReader r = PascalTextReader::FromString(text);
  if (const int code = readCode; code != 0) {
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
  // A file cut short would open as another project; a save would write that one over the file.
  if (version == kCurrentFileVersion)
    if (const std::string cut = CutShortFault(text, r, g.Header.NSubs, g.Ports.size()); !cut.empty()) {
      Beep();
      ShowProjectError("Error encountered while reading " + fileName + ": " + cut);
      return OpenDepth::NotRead;
    }
  // A section that fails would leave a project read in part, which a save would write over the
  // file: such a file is refused as an unattended run refuses it.
  if (const std::string fault = SolverSectionFaultOf(r, fileName, g, services); !fault.empty()) {
    Beep();
    ShowProjectError(fault);
    return OpenDepth::NotRead;
  }

  ResetForNewProject(fileName, services);
  NoteProjectFileBytes(fileName, text);
  // What a run or save of this project killed half-way left hidden beside it goes, as an
  // unattended run removes it (this program's own waiting files went with the project it left).
  RemoveLeftRunTemporariesWhenFree(fileName);
  TakeGeometry(g, fileName, services);
  EvaluateVariables(services);
  // The materials link their variables once the sheet's are known (a sheet variable of the same
  // name keeps it), and before the shapes and the layers are evaluated, which may read them.
  TLoadedSectionMaterials materials = LoadSectionAcousticMaterials(r, fileName, services);
  EvaluateShapesOnVariables(services);
  // An edge port whose side the file (or its variables) put off its wall is kept, before anything
  // redraws the layout: the editor would drop it silently, and a save would write the project
  // without it.
  KeepEdgePortsReadOffTheirWalls(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
  ReadProjectSolverSection(r, fileName, services, std::move(materials));
  for (const std::string& line : LinesWithoutNumber)
    LogAdd("Warning: " + line + " of " + fileName +
           " holds no number and is read as 0; the project is not computed until the value wanted is set "
           "and the project saved");
  // Formats before a shape kept its permittivity: each takes its layer's, of the file's own stack.
  if (FileVersion < 3)
    for (const auto& shape : ListaOggetti)
      if (shape->DLayer >= 1 && shape->DLayer <= MaxLayers)
        shape->epsr = EpsLayer[static_cast<std::size_t>(shape->DLayer)].Re;
  LogForeignResultFiles(fileName);
  // An installed example, another user's file: said now, not first when the work is to be kept.
  if (IsReadOnlyFile(fileName))
    LogAdd("The project file " + fileName +
           " is read-only: it can be viewed, but neither saved nor computed under its name; save it under "
           "another name (Save As) to work on it");
  ClearProjectModified();
  FinishLayout(fileName, services);
  // Named as the layout stands (its shapes in their order on the canvas).
  if (const std::string text =
          PortsReadOffTheirWallsText(EdgePortsOffTheirWalls(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ));
      !text.empty())
    MessageDlg(text, mtWarning, {mbOK}, 0);
  NoteNamedResultsCurrent();
  return FileErrorText.empty() ? OpenDepth::Complete : OpenDepth::GeometryOnly;
}

} // namespace

std::string ProjectNameFault(const std::string& fileName) {
  if (!FitsOnOneLine(fileName)) return LineBreakInNameText;
  const std::size_t slash = fileName.rfind('/');
  if (fileName.find('\\', slash == std::string::npos ? 0 : slash + 1) != std::string::npos)
    return BackslashInNameText;
  return {};
}

bool OpenFile(const std::string& fileName, TProjectServices& services) {
  return ReadProjectFile(fileName, services) == OpenDepth::Complete;
}

bool OpenFileFromText(const std::string& fileName, const std::string& text, int readCode,
                      TProjectServices& services) {
  const TReadProjectText given{text, readCode};
  return ReadProjectFile(fileName, services, &given) == OpenDepth::Complete;
}

namespace {

SavePromptResult AskSaveModified(bool underItsName, TProjectServices& services) {
  if (!ProjectModified()) return SavePromptResult::GoOn;
  switch (
      MessageDlg("The current work has not been saved: Save now?", mtWarning, mbYesNoCancel, 0, mrCancel)) {
  case mrNo:
    return SavePromptResult::GoOn;
  case mrYes:
    return (underItsName ? Save2Click(services) : ToolBSaveClick(services)) ? SavePromptResult::GoOn
                                                                            : SavePromptResult::NotSaved;
  default:
    return SavePromptResult::Cancelled;
  }
}

} // namespace

SavePromptResult AskSaveModifiedProject(TProjectServices& services) {
  return AskSaveModified(false, services);
}

SavePromptResult AskSaveModifiedProjectUnderItsName(TProjectServices& services) {
  return AskSaveModified(true, services);
}

bool ReopenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles,
                         TProjectServices& services) {
  return OpenChosenProject(name, beforeSideFiles, ReopenResultsQuestion, services);
}

bool ToolBOpenClick(const std::string& chosenName, TProjectServices& services) {
  return OpenCommand(chosenName, services) == TOpenCommandEnd::Opened;
}

TOpenCommandEnd OpenCommand(const std::string& chosenName, TProjectServices& services) {
  // Another project read in during a computation would throw the run's results away: the Open
  // command refuses then, whatever road reaches it (the menu's entry is off, the batch planner's
  // Add File is not).
  if (StructureLocked()) {
    Beep();
    LogAdd(StructureLockedText);
    return TOpenCommandEnd::NoneChosen;
  }
  // Work is only given up when the user says No or the save went through.
  const SavePromptResult prompt = AskSaveModifiedProject(services);
  if (prompt == SavePromptResult::NotSaved) return TOpenCommandEnd::NoneChosen;
  FmEvents.ClearWindow1Click();
  if (prompt == SavePromptResult::Cancelled) return TOpenCommandEnd::NoneChosen;
  std::string name = chosenName;
  if (name.empty()) {
    const std::optional<std::string> chosen = services.ChooseOpenName(ProjectFileName);
    if (!chosen || chosen->empty()) return TOpenCommandEnd::NoneChosen;
    name = *chosen;
  }
  return OpenChosenProject(name, {}, OpenResultsQuestion, services) ? TOpenCommandEnd::Opened
                                                                    : TOpenCommandEnd::NotOpened;
}

bool OpenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles,
                       const char* resultsQuestion, TProjectServices& services) {
  const OpenDepth depth = ReadProjectFile(name, services);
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
    TOpenedProjectSideFiles sideFiles(services);
    LoadSideFiles(name, {resultsQuestion}, sideFiles);
  }
  OfferAutoRunScripts(services);
  return depth == OpenDepth::Complete;
}

} // namespace quelmar
