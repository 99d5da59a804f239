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
extern double BoxDimX; // [m] enclosure width along x
extern double BoxDimZ; // [m] enclosure depth along z
extern int GridX;      // grid cells across x
extern int GridZ;      // grid cells across z
extern bool FitInGrid; // drawn and moved shapes snap to the grid
extern bool FitInGridChoice;
extern double LengthUnit; // [m] per display length unit
extern bool Mode25D;      // planar conductor levels alternate with vertical-current levels
extern bool SenseLayerOn;

// Project state.
extern int FileVersion; // format index 1..15 of the opened project; 15 = current
extern bool ResultsValid;
// Whether the open project has changes not yet saved. Read-only here: every edit marks it through
// MarkProjectModified(); only New, Open and a completed save clear it.
extern const bool& ProjectModified;
void MarkProjectModified();
// How many times MarkProjectModified ran since the program started: equal counts at two moments
// mean nothing was edited between them, whether or not the project was saved meanwhile.
std::uint64_t ProjectEditCount();
void ClearProjectModified();
extern bool AutoResizeRects;

// Run-state flags shared by every subsystem: serving an automation host, and the long runs that
// re-mesh the structure unattended (optimizer, adaptive sweep, macro model, batch, parametric,
// tuner).
extern bool EmbeddedMode;
extern bool Optimizing;
extern bool ZentrixRunning;
extern bool BuildingMacroModel;
extern bool BatchRunning;
extern bool ParametricRunning;
extern bool TunerRunning;
// A user script asked to run without questions (the script's own "nodialogs" variable).
extern bool nodialogs;
// True while one of the unattended long runs above re-meshes the structure.
bool UnattendedRemeshing();
// Per side (0 left, 1 right, 2 top, 3 bottom).
extern std::array<double, 4> DeEmbDistance; // [m] reference plane from its wall; <= 1e-9 = none
extern std::array<bool, 4> SideHasPorts;
extern std::array<double, 4> StdLength; // [m]

// Mesh warning flags.
extern bool MeshWarningShown;
extern bool MeshHelpPending;
extern bool RefPlaneCheckPending;

// Mesher globals.
extern int BandMax;                  // mesh lines closer than box / BandMax merge
extern double SenseLayerResistivity; // [ohm m]

// The editor's drawing image, which shows the whole box: pixel x = round(x * Width / BoxDimX).
struct TImageBounds {
  int Left = 0;
  int Top = 0;
  int Width = 640;
  int Height = 640;
};
extern TImageBounds Image1;

// Editor and window states the mesher reads.
extern int CurrentDLayer;                // DLayer of the layer being edited
extern bool ShowAlllayers1Checked;       // "&Show All layers"
extern bool Mesh1Checked;                // "Real Time M&esh"
extern bool DisableMeshWarnings1Checked; // "Disable Mesh Warnin&gs"
extern bool CbAutoresizeChecked;         // preferences: "Auto Resize Rect. for overlap."
extern int RadioCalibrationIndex;        // "Box size for Calibration Standard": 0, 1 or 2

// Puts the project's part of the layout back where a new project starts, as InitSolverDefaults
// does for the solver's part: no shapes, ports or mesh cells; a 1 x 1 mm box on a 32 x 32 snapping
// grid in millimetres; current format, no results, nothing modified; no reference planes or
// standards; the mesher's per-project values at their start. The preferences (auto-resize,
// calibration box), the editor's picture and menu states, the mesh-warning reminders of the session
// and the unattended-run flags are not the project's and stay. Shapes are destroyed without
// notice: whoever holds them by pointer (groups, clipboard, undo) must let go first.
void ResetLayoutState();

} // namespace quelmar
