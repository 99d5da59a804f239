// The computation command: the one entry through which every electromagnetic run of the open
// project starts. It hands over to the adaptive sweep when asked, skips an unchanged structure,
// checks ports against the layer parity and the side walls and the sweep and sizes against what
// can be computed, meshes, builds the de-embedding standards, reconciles the box-mode counts with
// the mesh's suggestion, runs the sweep and gives the editor back. What lies outside the core
// (windows, run flags of other subsystems, the mesher, the standards and the solver driver) is
// reached through TComputationHost, which a test replaces by a fake. Whatever fails, the editor
// ends editable with no run marked active.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layout/mesh_structure.h"
#include "project/project_services.h"
#include "solver/simulation_driver.h"

namespace quelmar {

// What the command needs around it. The defaults are the headless program's: no window shown
// (so no hand-over to the adaptive sweep, which the project services start),
// the shared run flags, the suggested mode counts always taken, the layout's mesher on the editor's
// lists, the standards from the editor's shapes and the solver driver installed in RunSweep.
class TComputationHost {
public:
  // `services`: the windows and side files around the project (the program's by default).
  explicit TComputationHost(TProjectServices& services = ProgramProjectServices()) : Services(services) {}
  virtual ~TComputationHost() = default;

  // Run flags owned by other subsystems (by default the shared flags of layout/state.h).
  virtual bool EmbeddedMode() const;
  virtual bool Optimizing() const;
  virtual bool ZentrixRunning() const;
  virtual bool BuildingMacroModel() const;
  virtual bool nodialogs() const; // a script asked to run without dialogs
  virtual bool BatchRunning() const;
  virtual bool ParametricRunning() const;
  virtual bool MainFormShown() const { return false; } // Application.ShowMainForm
  // Substrate window: "Invo&ke automatically Zentrix", "Always use suggested values".
  virtual bool DataFormCbAutoZentrix() const;
  virtual bool DataFormCbAlwaysUseSuggmodes() const;
  virtual bool DataFormCbUseFreqList() const; // "Define a Frequency List"
  // The run walks its own frequency list (WalksOwnFrequencyList on the flags above).
  bool OwnFrequencyList() const;
  // "Cl&ose Server Editor" is visible: the automation server's editor is open.
  virtual bool CloseServerEditorVisible() const { return false; }

  // Windows.
  virtual void StartAdaptiveSweep(); // TFmInterpolate.BRunClick, through the services
  virtual void DisableModify() {}
  virtual void EnableModify() {}
  virtual void SetApplicationTitle(const std::string&) {} // and the tray icon's hint
  virtual void SetEditorStatus(const std::string&) {}     // status panel 1
  virtual void HideProgress() {}
  virtual void ClearMessageLog();
  virtual void DataFormBapplyClick() {} // writes the suggested counts into the window
  virtual void DataFormMakeBapplyDefault() {}
  virtual void AnalysisData1Click(); // the analysis settings, modally
  virtual void SetSolutionStateBit(int) {}

  // Work.
  // rebuildingResults: the mesh serves a rebuild of stored results (MeshLayout). For a computed
  // run the mesh is refused before its cells are made when the cells its lines promise already
  // need a matrix larger than the memory the run may take (MeshMemoryRefusal).
  virtual void MeshStructure(bool rebuildingResults);
  virtual void GenerateDeEmbedStd();
  // The sweep of `input`: the solver's run, reporting to the installed presentation and stopped
  // by the program's abort request.
  virtual TRunResult RunEmSimulation(const TRunInput& input);

  // Set by MeshStructure for a computed run: the refusal naming the ports the mesh gave no cell
  // (PortsOffTheMeshRefusal), "" when every port has one. The command then fills nothing.
  std::string MeshRefusal;
  // Set by the command when it refuses a frequency below the limit of the mesh's finest cells
  // (LowFrequencyFault): a caller whose dialogs nobody sees (an automation host) tells it on.
  std::string LowFrequencyRefusal;
  // What the command's sweep made, once it ran.
  std::optional<TRunResult> RunResult;
  // The run's Touchstone outputs wait under hidden names for the project's save.
  bool StageOutputs = false;
  // The run's lines saying where its outputs were exported wait in RunResult for the save.
  bool ExportReportsOnSave = false;
  // The desktop's command: at the run's end, before the editor is handed back, an incomplete set
  // of staged outputs is discarded and the log says the save is to write the others.
  bool ConcludeStagedOutputs = false;
  // A name of the project's folder that follows it when it is renamed (with its trailing
  // separator), under which the run writes its files; empty: the folder of ProjectFileName.
  std::string RunFolder;

  TProjectServices& Services;
};

// How a call ended, for callers that must act on it (the unattended "/R" run).
enum class TComputationOutcome {
  HandedToAdaptiveSweep,
  Cancelled,        // "start anyway?" answered Cancel
  SkippedUnchanged, // automation host, nothing modified
  Refused,          // no port, 2.5D parity, magnetic wall, a sweep or size that cannot be computed
  MeshAborted,
  VerifySettings, // mode question answered Yes
  Ran,            // the sweep ran (the host's RunResult tells what it produced)
};

// While one lives (the adaptive sweep opens one for its passes), a computation command on an
// unchanged project keeps the mesh and the de-embedding standards of the command before it, and
// puts back the lines their making wrote to the message log. Unchanged: no edit marked the project
// since that command meshed, the shapes, ports, box, stack and calibration settings the mesher
// reads are as it left them, and the results it left are valid (a re-mesh would size the
// calibration box anew otherwise). Anything else meshes again, as without the scope.
class TKeptMeshScope {
public:
  TKeptMeshScope();
  ~TKeptMeshScope();
  TKeptMeshScope(const TKeptMeshScope&) = delete;
  TKeptMeshScope& operator=(const TKeptMeshScope&) = delete;
  int Reuses() const; // commands under this scope that kept the mesh
};

// The command. Exceptions of the mesher, the standards or the solver pass to the caller after
// the editor was given back (editing enabled, SimulationRunning clear, progress hidden).
TComputationOutcome Computation1Click(TComputationHost& host);
// The command as the desktop runs it: the run's Touchstone outputs wait under hidden names, with
// its results file and standards, until the project's save places them together; until then the
// files beside the project stay those of its last save, and closing without saving leaves them
// so. A run that throws, or fails to write one of them, stages none of them.
TComputationOutcome Computation1ClickStaged(TComputationHost& host);

// How the last computation command ended, for callers that reach it through a window's command,
// which hands back nothing (the adaptive sweep): Refused also for a run its own check refused
// before it started. Empty after ForgetComputationOutcome until a command ends without throwing.
std::optional<TComputationOutcome> LastComputationOutcome();
void ForgetComputationOutcome();
// How the last command's run ended, when the command ended by running one (Ran): the run's own
// verdict (RunCompletionOf) and what it left undone (RunShortfalls), which every road tells alike.
// Empty with the outcome, and after any other outcome.
struct TRunEndReport {
  TRunCompletion Completion = TRunCompletion::Complete;
  std::vector<std::string> Shortfalls;
};
std::optional<TRunEndReport> LastRunEnd();

// 2.5D parity: via ports only on shapes of vertical-current levels, edge and internal ports only
// on planar levels. True outside 2.5D mode.
bool Test25DConsistency();
// No edge port on a magnetic side wall (x = BoxDimX or z = BoxDimZ).
bool TestEnlcosureToPortsConsistency();

// What a run says when its mesh holds cells finer than both the box modes it is computed with
// (modesX, modesZ) and the mesh's suggested counts resolve: the rooftops joined across the
// junction of touching conductors whose mesh lines do not line up, which more modes do not
// settle either (a stripline stub 0.05 mm off its line's lines moved its notch 1.3 % at twice
// the modes, 0.6 % at four times). Empty when there are none.
// Lengths in the project's unit.
std::string UnresolvedCellsWarning(const TFinestCells& finest, int modesX, int modesZ, int suggestedX,
                                   int suggestedZ, double boxX, double boxZ);

inline constexpr const char* UnchangedStructureQuestion =
    "The structure has not been modified; Start computation anyway?";
inline constexpr const char* NoPortText = "Unable to start computation: no port specified";
inline constexpr const char* Parity25DText =
    "Cannot start computation in 2.5D mode: either a vertical (via) port is connected to a shape "
    "in an odd (path) layer  or a horizontal (edge) port is is connected to a shape in an even "
    "(via) layer. Please remove the wrong port or switch to 3D mode by means of the menu "
    "\"Settings/Analysis and subs. settings\"";
inline constexpr const char* MagneticWallPortText =
    "Cannot start computation: an edge port is attached to a magnetic wall (PMC). Please remove "
    "the wrong port or modify the enclosure by \"Settings/Analysis and subs. settings\"";
inline constexpr const char* ModeCountQuestion =
    "The suggested value for the number of modes to be used in the MoM matrix doesn't match the "
    "current setting; Do you want to verify the current settings?";
// A run of the project refused because another program holds the lock of its outputs.
inline constexpr const char* ProjectHeldText = "Unable to start computation: the project ";
inline constexpr const char* ProjectHeldReason =
    " is being computed by another run, or another program holds results of it that wait for their save";
inline constexpr const char* ProcessingTitle = " ORLIX: Processing ";
inline constexpr const char* IdleTitle = " ORLIX";
inline constexpr const char* EditingModeText = "Editing mode";
// Logged when the project changed while its run went: the results are out of date.
inline constexpr const char* ChangedWhileComputedText =
    "The project was changed while it was computed: the results are out of date";
// The last log line of a desktop run whose result files wait for the project's save.
inline constexpr const char* ResultsWrittenOnSaveText =
    "The result files of this run are written beside the project when the project is saved";

} // namespace quelmar
