// Layout-wide values the layout model and the mesher read and write: the box and grid of the
// editor, the project-wide flags of meshing and de-embedding, the editor's drawing-image bounds and
// menu states, the mesher's own globals, and the layout's shape and port lists. Lengths in metres.
// Plain globals on the one UI thread; defined once in state.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quelmar {

class TMyShape;
class TEdgePort;
using TShapeList = std::vector<std::unique_ptr<TMyShape>>; // owns its shapes
using TPortList = std::vector<std::unique_ptr<TEdgePort>>; // owns its ports

// The editor's shape list (kept sorted by decreasing DLayer) and port list.
extern TShapeList ListaOggetti;
extern TPortList ListaPorte;

// Box and grid.
extern double BoxDimX;                      // [m] enclosure width along x
extern double BoxDimZ;                      // [m] enclosure depth along z
inline constexpr int DefaultGridCells = 32; // across x and z, of a new project
extern int GridX;                           // grid cells across x
extern int GridZ;                           // grid cells across z
extern bool FitInGrid;                      // drawn and moved shapes snap to the grid
extern bool FitInGridChoice;
extern double LengthUnit; // [m] per display length unit
extern bool Mode25D;      // planar conductor levels alternate with vertical-current levels
extern bool SenseLayerOn;

// Project state.
extern int FileVersion; // format index 1..15 of the opened project; 15 = current
// The flags below are read by value: their storage is state.cpp's own, which no other file can
// name, so nothing writes them but the doors that follow. Each name also has a deleted overload:
// a name that stands for two functions has no address unless the function's type is spelled out,
// so no cast of `&ResultsValid` compiles (and a function's address is its code, never the flag).
struct TFlagHasNoAddress;
// Whether the results held are those of the project as it stands: the run declared them valid (its
// TRunVerdict below) with the fingerprint of what it read (RunInputsFingerprint, run_inputs.h), and
// the project gives that fingerprint now. A setting changed on any road makes them out of date, and
// put back makes them current again; MarkProjectModified and MarkResultsStale void them besides, for
// a change that no input shows (a host taking the project over, a sweep pruning its frequencies).
bool ResultsValid();
void ResultsValid(TFlagHasNoAddress*) = delete;
// Whether the open project has changes not yet saved: every edit marks it through
// MarkProjectModified(); only New, Open and a completed save clear it.
bool ProjectModified();
void ProjectModified(TFlagHasNoAddress*) = delete;
// What an edit makes stale besides the unsaved-changes flag. An edit of the structure (shapes,
// ports, stack, walls, box, frequencies) names what its change invalidates; a change that leaves
// the computed structure alone (a chart, a window, a document, an export option) names nothing and
// keeps every result.
enum TProjectStale : unsigned {
  StaleNone = 0,
  StaleResults = 1,           // ResultsValid false: the shown currents no longer match the layout
  StaleResultFrequencies = 2, // ResultFrequencyCount 0: the next run computes every frequency again
  StaleFileVersion = 4,       // FileVersion back to the current format: the file is written anew
  StaleAsymptotic = 8,        // the asymptotic matrices are dropped (ClearAsymptoticInfoService)
  StaleComputed = StaleResults | StaleResultFrequencies | StaleAsymptotic,
  StaleAll = StaleComputed | StaleFileVersion,
};
// Marks the project changed and drops what `stale` names; then tells the layout services' ProjectChanged.
// With MarkResultsStale (and ResetLayoutState, which starts a project afresh) the doors to
// ResultsValid outside the run.
void MarkProjectModified(unsigned stale = StaleNone);
// Drops what `stale` names without marking the project changed, for an automation host taking the
// project over, a sweep that prunes its own frequency list and a project changed while computed;
// tells ProjectChanged as well. A dialog marks the change it applies, never as it opens: Cancel,
// or OK without a change, keeps the results, which a save would otherwise drop.
void MarkResultsStale(unsigned stale = StaleResults);
// The run's own word on its results: valid at its end once it stored some; not valid when stored
// results it should complete cannot be completed or cannot be read back. Only the run may say it
// (and the tests' fixtures, tests/support/run_verdict.h); anything else that voids the results
// goes through the doors above, which the compiler and scripts/check-doors hold it to (the roads
// neither sees are in that script's text).
class TRunVerdict {
  friend class TSimulationRun;       // solver/simulation_run.h
  friend struct TRunVerdictForTests; // tests/support/run_verdict.h
  // Not valid; or valid for the project as it stands now.
  static void SetResultsValid(bool valid);
  // Valid, as the results of a run whose inputs gave `inputs` (RunInputsFingerprint at its start).
  static void SetResultsComputedFrom(std::uint64_t inputs);
};
// Results of a run are held (charts, currents, the run's files) but were computed for the
// structure before a later edit: shown, they must say so, and a save does not keep them.
bool ResultsOutOfDate();
// The mark the windows showing such results add to their captions.
inline constexpr const char* ResultsOutOfDateMark = " [results out of date]";
// While a computation goes, from the moment it switches the editing commands off until it switches
// them on again (ModifyDisabled, which the editor sets) and while the run itself goes, nothing may
// change the structure, the stack or the sweep: the run computes what it took at its start, and
// its results must belong to the project they are saved with. Every command that edits refuses
// while StructureLocked() holds, whatever road reaches it (a menu, a key, a pop-up, a window, a
// script, an automation host, a dropped file).
extern bool ModifyDisabled;
bool StructureLocked();
inline constexpr const char* StructureLockedText =
    "The structure cannot be changed while a computation runs: stop it or wait for its end";
// How many times MarkProjectModified ran since the program started: equal counts at two moments
// mean nothing was edited between them, whether or not the project was saved meanwhile.
std::uint64_t ProjectEditCount();
// How many of those edits voided the results (StaleResults or StaleResultFrequencies): equal counts
// at two moments mean the results computed before the first still belong to the project.
std::uint64_t ResultsVoidingEditCount();
void ClearProjectModified();
extern bool AutoResizeRects;

// Run-state flags shared by every subsystem: serving an automation host, and the long runs that
// re-mesh the structure unattended (optimizer, adaptive sweep, macro model, batch, parametric,
// tuner), and a user script's own "nodialogs" variable (run without questions).
struct TRunModes {
  bool EmbeddedMode = false;
  bool Optimizing = false;
  bool ZentrixRunning = false;
  bool BuildingMacroModel = false;
  bool BatchRunning = false;
  bool ParametricRunning = false;
  bool TunerRunning = false;
  bool nodialogs = false;
};
extern TRunModes RunModes;
inline bool& EmbeddedMode = RunModes.EmbeddedMode;
inline bool& Optimizing = RunModes.Optimizing;
inline bool& ZentrixRunning = RunModes.ZentrixRunning;
inline bool& BuildingMacroModel = RunModes.BuildingMacroModel;
inline bool& BatchRunning = RunModes.BatchRunning;
inline bool& ParametricRunning = RunModes.ParametricRunning;
inline bool& TunerRunning = RunModes.TunerRunning;
inline bool& nodialogs = RunModes.nodialogs;
// True while one of the unattended long runs above re-meshes the structure.
bool UnattendedRemeshing();
// Per side (0 left, 1 right, 2 top, 3 bottom).
extern std::array<double, 4> DeEmbDistance; // [m] reference plane from its wall; <= 1e-9 = none
// A reference plane serves de-embedding only: while DeembedOn is clear every DeEmbDistance is set
// to 0, so that no mesh line is placed at a plane nothing uses and the saved project (which leaves
// the planes out then) describes the mesh that was computed.
void ClearUnusedReferencePlanes();
extern std::array<bool, 4> SideHasPorts;
extern std::array<double, 4> StdLength; // [m]

// What the mesher still has to tell the user: the mesh warning was shown since the last edit, the
// mesh help is still to be offered this session, the reference planes are to be checked.
struct TMeshNotices {
  bool MeshWarningShown = false;
  bool MeshHelpPending = true;
  bool RefPlaneCheckPending = false;
};
extern TMeshNotices MeshNotices;
inline bool& MeshWarningShown = MeshNotices.MeshWarningShown;
inline bool& MeshHelpPending = MeshNotices.MeshHelpPending;
inline bool& RefPlaneCheckPending = MeshNotices.RefPlaneCheckPending;

// Mesher globals.
extern int BandMax;                  // mesh lines closer than box / BandMax merge
extern double SenseLayerResistivity; // [ohm m] of the sense layer's sheet; a mesh brings its own

// The editor's drawing image, which shows the whole box: pixel x = round(x * Width / BoxDimX).
struct TImageBounds {
  int Left = 0;
  int Top = 0;
  int Width = 640;
  int Height = 640;
};
extern TImageBounds Image1;

// Editor and window states the mesher reads.
extern int CurrentDLayer; // DLayer of the layer being edited
// The editor's menu checks.
struct TEditorMenuChecks {
  bool ShowAlllayers1Checked = false;       // "&Show All layers"
  bool Mesh1Checked = false;                // "Real Time M&esh"
  bool DisableMeshWarnings1Checked = false; // "Disable Mesh Warnin&gs"
};
extern TEditorMenuChecks EditorMenuChecks;
inline bool& ShowAlllayers1Checked = EditorMenuChecks.ShowAlllayers1Checked;
inline bool& Mesh1Checked = EditorMenuChecks.Mesh1Checked;
inline bool& DisableMeshWarnings1Checked = EditorMenuChecks.DisableMeshWarnings1Checked;
extern bool CbAutoresizeChecked;  // preferences: "Auto Resize Rect. for overlap."
extern int RadioCalibrationIndex; // "Box size for Calibration Standard": 0, 1 or 2

// Puts the project's part of the layout back where a new project starts, as InitSolverDefaults
// does for the solver's part: no shapes, ports or mesh cells; a 1 x 1 mm box on a 32 x 32 snapping
// grid in millimetres; current format, no results, nothing modified; no reference planes or
// standards; the mesher's per-project values at their start. The preferences (auto-resize,
// calibration box), the editor's picture and menu states, the mesh-warning reminders of the session
// and the unattended-run flags are not the project's and stay. Shapes are destroyed without
// notice: whoever holds them by pointer (groups, clipboard, undo) must let go first.
void ResetLayoutState();

} // namespace quelmar
