/*
 * Drives the layout editor's main window: it holds the state of buttons and menu items by name,
 * maps layer tabs to levels of the substrate stack, sets zoom and scroll, and turns shapes from
 * metres into canvas pixels and 3D prisms. Commands change the shared layout state, such as
 * ListaOggetti, the box and the grid, and then mostly go through Panel1Resize or DrawShapes, which
 * rebuild the picture from it. FormCreate has to run first, because Control throws for a name it
 * has not registered. Commands that alter the structure ask RefusedWhileComputing before they
 * touch anything.
 */
#include "editor/edit_shape_window.h"
#include "editor/editor_wiring.h"
#include "editor/structure_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "layout/cells.h"
#include "layout/conductor_levels.h"
#include "layout/layout_services.h"
#include "layout/mesh_drawing.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"
#include "netdata/mm_waveguide_window.h"
#include "netdata/waveguide_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/deembed_standards.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Usable only after FormCreate has filled its control table. InstallEditorWiring sees to that when
// Created() still says no.
TFmEditShape FmEditShape;

namespace {

// The order matters: TabControlMenuChange shows toolbar pages as index ranges of this list, and
// kToolBZoomArea is an index into it. A name inserted before the last page shifts the buttons
// behind it, so those numbers must move too.
const std::vector<std::string> kToolBar1Buttons{"ToolBNew",
                                                "ToolBOpen",
                                                "ToolBSave",
                                                "ToolBPrint",
                                                "ToolBSize",
                                                "ToolBProject",
                                                "ToolBMessages",
                                                "ToolBSUbstrate",
                                                "ToolBAddSenseLayer",
                                                "ToolB3DView",
                                                "ToolBComputation",
                                                "ToolBZentrix",
                                                "ToolBVariables",
                                                "ToolbOptimizer",
                                                "ToolBShowTuner",
                                                "ToolbMacroModel",
                                                "ToolbParametric",
                                                "ToolBBatch",
                                                "ToolBScript",
                                                "ToolMeasEditor",
                                                "HelpButton",
                                                "ToolBzoom",
                                                "ToolBRatio",
                                                "ToolBConductor",
                                                "ToolBMoveShp",
                                                "ToolBCalculator",
                                                "ToolBPolygon",
                                                "ToolBAddCircle",
                                                "ToolBAddSpiral",
                                                "ToolBRing",
                                                "ToolBCurve",
                                                "ToolBSlanting",
                                                "ToolBGroupSelect",
                                                "ToolBUndo",
                                                "ToolBRedo",
                                                "ToolBMeasure",
                                                "ToolBCut",
                                                "ToolBCopy",
                                                "ToolBPaste",
                                                "ToolBGrid",
                                                "ToolBAddPort",
                                                "ToolBAddViaPort",
                                                "ToolBAddInternalHPort",
                                                "ToolBAddInternalVPort",
                                                "ToolBAddAcousticMaterial",
                                                "ToolBDataBrowser",
                                                "ToolBPlot2D",
                                                "ToolBCurrents",
                                                "TBWvGCal",
                                                "ToolBCircuit",
                                                "ToolBSpice",
                                                "ToolBDeEmb",
                                                "ToolBAnim",
                                                "ToolBZoomArea",
                                                "ToolBSymmetry",
                                                "ToolBDifferentialPorts",
                                                "ToolBScriptAdd",
                                                "ToolBAddGlobalScript",
                                                "ToolBAddMagneticForce",
                                                "ToolBAddCurrentViewRendering",
                                                "ToolBAddcontourPLot",
                                                "ToolBAdd3DPLot",
                                                "ToolBAdd3DViewRendering",
                                                "ToolBAddChart",
                                                "ToolBAddSmithChart",
                                                "ToolBAddMultimedia",
                                                "ToolB3DAntennaPlotAdd",
                                                "ToolBAddAntennaPolarPlot",
                                                "ToolBTutThick",
                                                "ToolBTutDR",
                                                "ToolbTutOpti",
                                                "ToolBTutMesh",
                                                "ToolBTutMacromodel",
                                                "ToolBTutSpice",
                                                "ToolBTutFBAR",
                                                "ToolBTutAntennas",
                                                "ToolBTutScript",
                                                "ToolBTutTimeDomain",
                                                "ToolBtutActive"};

// Keyed by the button names of the list above. A button without an entry here shows its bare name,
// see ToolButtonHint.
const std::map<std::string, std::string> kHints{
    {"ToolBNew", "New Project"},
    {"ToolBOpen", "Open Project"},
    {"ToolBSave", "Save File"},
    {"ToolBPrint", "Print"},
    {"ToolBSize", "Box Size"},
    {"ToolBProject", "Project Description"},
    {"ToolBMessages", "Event window"},
    {"ToolBSUbstrate", "Substrate and general options"},
    {"ToolBAddSenseLayer", "Add a Sense Layer to evaluate radiation diagrams and far field"},
    {"ToolB3DView", "3D View"},
    {"ToolBComputation", "Perform Computation"},
    {"ToolBZentrix", "Zentrix Analysis"},
    {"ToolBVariables", "Shows Panel for variables"},
    {"ToolbOptimizer", "Optimizer"},
    {"ToolBShowTuner", "Tuner"},
    {"ToolbMacroModel", "Macro-model builder"},
    {"ToolbParametric", "Parametric Analysis"},
    {"ToolBBatch", "Batch Planner"},
    {"ToolBScript", "Script Editor/compiler"},
    {"ToolMeasEditor", "Measurement Editor"},
    {"HelpButton", "Help"},
    {"ToolBzoom", "Zoom/Unzoom"},
    {"ToolBRatio", "Show actual ratio"},
    {"ToolBConductor", "Draw Rectangular Conductor/ Dielectric brick"},
    {"ToolBMoveShp", "Move conductors (Enable/Disable Drag-and-Drop)"},
    {"ToolBCalculator", "Calculator"},
    {"ToolBPolygon", "Add Polygonal conductor /Dielectric "},
    {"ToolBAddCircle", "Add circular conductor/dielectric"},
    {"ToolBAddSpiral", "Add Circular spiral conductor/dielectric"},
    {"ToolBRing", "Add Ring conductor/dielectric"},
    {"ToolBCurve", "Add Curved Conductor/Dielectric"},
    {"ToolBSlanting", "Add Slanting Conductor/Dielectric"},
    {"ToolBGroupSelect", "Allows Selecting Groups"},
    {"ToolBUndo", "Undo"},
    {"ToolBRedo", "Redo"},
    {"ToolBMeasure", "Measure"},
    {"ToolBCut", "Cut Conductor"},
    {"ToolBCopy", "Copy conductor"},
    {"ToolBPaste", "Paste Conductor"},
    {"ToolBGrid", "Fit in Grid"},
    {"ToolBAddPort", "Add Edge Port"},
    {"ToolBAddViaPort", "Add Via Port"},
    {"ToolBAddInternalHPort", "Add Internal Horizontal Port"},
    {"ToolBAddInternalVPort", "Add Internal Vertical Port"},
    {"ToolBAddAcousticMaterial", "Add Acoustic Material Definition"},
    {"ToolBDataBrowser", "Data Browser"},
    {"ToolBPlot2D", "Plot Network Parameters"},
    {"ToolBCurrents", "Show 3D plot of currents (All Available Graphs)"},
    {"TBWvGCal", "Waveguide component Calibration"},
    {"ToolBCircuit", "Circuit Solver"},
    {"ToolBSpice", "Spice Model Extractor"},
    {"ToolBDeEmb", "De-embedding line parameters"},
    {"ToolBAnim", "Animation window"},
    {"ToolBZoomArea", "Zoom Area"},
    {"ToolBSymmetry", "Wizard for Symmetric Structures"},
    {"ToolBDifferentialPorts", "Differential Ports"},
    {"ToolBScriptAdd", "Add Script to the current project"},
    {"ToolBAddGlobalScript", "Add Global Script to Orlix"},
    {"ToolBAddMagneticForce", "Add Magnetic Body Force 3D Graph"},
    {"ToolBAddCurrentViewRendering", "Add Current/Field 3D Graph (Rendering)"},
    {"ToolBAddcontourPLot", "Add contour plot of currents"},
    {"ToolBAdd3DPLot", "Add Current/Field 3D Graph"},
    {"ToolBAdd3DViewRendering", "Add 3D View (Rendering)"},
    {"ToolBAddChart", "Add Chart for Network Parameters"},
    {"ToolBAddSmithChart", "Add Smith Chart for S params"},
    {"ToolBAddMultimedia", "Add Multimedia Document"},
    {"ToolB3DAntennaPlotAdd", "Add 3D Far Field Plot"},
    {"ToolBAddAntennaPolarPlot", "Add Antenna Polar Plot"},
    {"ToolBTutThick", "Modeling a Thick Stripline"},
    {"ToolBTutDR", "Modeling Dielectric Resonators"},
    {"ToolbTutOpti", "Parametrization and optimization"},
    {"ToolBTutMesh", "Tips and tricks for meshing"},
    {"ToolBTutMacromodel", "Tutorial on macromodels"},
    {"ToolBTutSpice", "Spice extraction and circuit analysis"},
    {"ToolBTutFBAR", "Tutorial about piezo materials"},
    {"ToolBTutAntennas", "Tutorial about Modeling of antennas"},
    {"ToolBTutScript", "Tutorial about creating and using scripts"},
    {"ToolBTutTimeDomain", "Time Domain Tutorial"},
    {"ToolBtutActive", "Tutorial about modeling active devices"}};

// Menu items and panels whose state the model keeps, beyond the tool buttons.
const char* const kMenuItems[] = {"Edit1",
                                  "CloseServerEditor1",
                                  "Informationsaboutcomputation1",
                                  "EnclosureUnits1",
                                  "Addconductor1",
                                  "New1",
                                  "Open1",
                                  "Reopen1",
                                  "Undo1",
                                  "Redo1",
                                  "AddPolygonalCond1",
                                  "AddCircularCond1",
                                  "AddCircularSpiralCond1",
                                  "AddRingCond1",
                                  "ClosePolygonESC1",
                                  "ClosePolygonESC2",
                                  "DeleteLastPointDEL1",
                                  "DeleteLastPoint1",
                                  "AddPort1",
                                  "AddViaport1",
                                  "ShowAlllayers1",
                                  "ToolBar2",
                                  "N25DMode1",
                                  "Mesh1",
                                  "ClearBMPImage1",
                                  "ClearBMPImage2",
                                  "ClearDXFImage1",
                                  "ClearDXFImage2",
                                  "DisableMeshWarnings1",
                                  "Zoom2001",
                                  "ZoomEditor4001",
                                  "ZoomArea1",
                                  "ZoomArea2",
                                  "ZoomArea3",
                                  "ViewAllUnzoom1",
                                  "RefreshEditWindow1",
                                  "Grid1",
                                  "Backgroundcolor1",
                                  "Graph1",
                                  "N3DGraph1",
                                  "Animationwindow1",
                                  "DeembeddingLineparameters1",
                                  "Computation1",
                                  "LowScroll",
                                  "RightScroll",
                                  "ToolBar1",
                                  "TabControlMenu"};

// DisableModify and EnableModify switch these as one set. A name added here must also be among the
// names FormCreate registers, or Control throws in the middle of the switching.
const char* const kModifyControls[] = {"Edit1",
                                       "Informationsaboutcomputation1",
                                       "EnclosureUnits1",
                                       "Addconductor1",
                                       "ToolBPolygon",
                                       "AddPolygonalCond1",
                                       "AddCircularCond1",
                                       "ToolBAddCircle",
                                       "ToolBAddSpiral",
                                       "ToolBRing",
                                       "AddRingCond1",
                                       "AddCircularSpiralCond1",
                                       "New1",
                                       "ToolBNew",
                                       "Open1",
                                       "ToolBOpen",
                                       "ToolBSize",
                                       "ToolBConductor",
                                       "ToolBMoveShp",
                                       "ToolBSUbstrate",
                                       "ToolBComputation",
                                       "ToolBAddPort"};

// Zero-based position of ToolBZoomArea in kToolBar1Buttons. It lies within the third page's range
// of 45 to 67, which is why TabControlMenuChange treats it separately.
constexpr int kToolBZoomArea = 53;

TColor PortColor(bool current, TKindPort kind) {
  // A port away from the current level is blue whatever its kind. Only on the current level do red
  // and green tell internal ports from the others.
  if (!current) return 0xFF0000; // blue
  return kind == TKindPort::kInternal ? clRed : clGreen;
}

} // namespace

const std::vector<std::string>& ToolBar1Buttons() {
  return kToolBar1Buttons;
}

std::string ToolButtonHint(const std::string& name) {
  const auto it = kHints.find(name);
  return it == kHints.end() ? name : it->second;
}

// Throws for an unknown name instead of creating an entry, so a misspelt control shows up at once.
// FormCreate alone uses the map's own operator, which adds names.
TControlState& TFmEditShape::Control(const std::string& name) {
  const auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("The editor has no control " + name);
  return it->second;
}

const TControlState& TFmEditShape::Control(const std::string& name) const {
  const auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("The editor has no control " + name);
  return it->second;
}

// Brings the window and the layout to the state of a new project. The control table comes first,
// since later steps such as ShowProjectMode look controls up by name; the tab change that draws
// comes near the end, when box, canvas and layer names are set.
void TFmEditShape::FormCreate() {
  controls_.clear();
  for (const std::string& b : kToolBar1Buttons)
    controls_[b] = {};
  for (const char* m : kMenuItems)
    controls_[m] = {};
  for (const std::string& m : SelectionControls())
    controls_[m] = {};
  // Nothing has been copied yet. Copy1Click enables the three paste entries, together with the
  // paste button, once there is something to place.
  for (const char* off : {"Copy1", "Cut1", "Paste1", "Paste2", "PasteCTRLV1"})
    controls_[off].Enabled = false;
  for (const char* off : {"ToolBUndo", "ToolBRedo", "ToolBCut", "ToolBCopy", "ToolBPaste", "ToolBCurrents",
                          "TBWvGCal", "ToolBDeEmb", "ToolBAnim", "N3DGraph1", "Animationwindow1",
                          "DeembeddingLineparameters1", "Undo1", "Redo1", "Reopen1", "ClosePolygonESC1",
                          "ClosePolygonESC2", "DeleteLastPointDEL1", "DeleteLastPoint1"})
    controls_[off].Enabled = false;
  // "Cl&ose Server Editor" shows only while an automation host lets the user edit.
  for (const char* hidden : {"LowScroll", "RightScroll", "ClearBMPImage1", "ClearBMPImage2", "ClearDXFImage1",
                             "ClearDXFImage2", "CloseServerEditor1"})
    controls_[hidden].Visible = false;
  controls_["ToolBar2"].Checked = true;

  // A new project: the layout's start, then what the editor's creation changes in it.
  ResetLayoutState();
  Mode25D = true;
  ShowProjectMode();
  ZoomAreaTool = ZoomedToArea = ZoomAreaStarted = false;
  SelectToolBarPage(0);
  // The groups, the clipboard, the drag source and the merge and align marks hold plain pointers
  // to shapes. They are emptied together with the layout so that none refers to a shape from
  // before the reset.
  GroupOfShapes.ListofShapes().clear();
  BufGroupOfShapes.ListofShapes().clear();
  ClipboardShape = nullptr;
  // Frees the copies the clipboard owns. The copied group and ClipboardShape may point at them and
  // were therefore emptied just before.
  clipKept_.clear();
  stackRank_.clear();
  DragSource = nullptr;
  pastingCond = PastingGroup = false;
  ShapeToBeMerged = ShapeToBeAligned = nullptr;
  DragModeOn = false;

  MeshHelpPending = true;
  PolygonByMouse = RectangleStarted = false;
  Undo.Reset();
  Undo.StackListaEvents.clear();
  SetSimulationRunning(false);
  MeasureTool = MeasureStarted = false;
  GroupSelectTool = GroupSelectStarted = CanvasNeedsRefresh = RectangleTool = false;
  EdgePortTool = ViaPortTool = InternalVPortTool = InternalHPortTool = false;
  AnchorX = AnchorY = CursorX = CursorY = PrevCursorX = PrevCursorY = 0;
  ListaPunti.clear();
  RubberBand.reset();
  StartEmptyTailCache();
  EmptyLayer.fill(true);

  EditSolverOptions([](TSolverOptions& o) { o.AsymptoticOn = o.DeembedOn = true; });
  EditModeCounts([](TModeCounts& m) { m.NMaxApp = m.MMaxApp = 5; });
  LengthUnit = 1e-6;
  // Matches what TabControl1Change works out below for tab 0 of a five-level stack: 5 - 0 - 2 = 3.
  CurrentDLayer = 3;

  // The picture is virtual (only the visible part is ever painted), so the largest
  // magnification the allocation ladder allows is always available.
  Canvas.CanvasScale = 8;
  BackgroundColor = clBtnFace;

  DrawBorderXDefault = DrawBorderZDefault = true;
  InitSolverDefaults();
  // The results of the untitled project are named after it, as after New: its first save gives
  // them the name it is saved as.
  DataForm.EOutFileName = "Y" + ChangeFileExt(ExtractFileName(ProjectFileName), "");
  Mesh1Checked = controls_["Mesh1"].Checked;
  EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep = 2; });
  NumEditLevels = 2;
  NumConductorLevels = 1;
  LayerNames = {"PEC", "GaAs", "air", "air", "PEC"};

  created_ = true;
  TabControl1Tabs = {"Layer 1", "Layer 2"};
  TabControl1TabIndex = 0;
  // The canvas needs its position and size before the tab change, because that draws and
  // DrawShapes converts metres to pixels with them.
  Canvas.Relay();
  TabControl1Change();

  LoadUsedFilesList();
  controls_["Reopen1"].Enabled = Reopen1Enabled;
  NotifyChanged();
}

// Called through PreferenceServices.Loaded each time preferences arrive. It copies them into the
// editor and the box dialog, and Panel1Resize then redraws with the new background.
void TFmEditShape::ApplyPreferences() {
  BackgroundColor = PreferenceValues.EditorBackColor;
  metricType = PreferenceValues.metricType;
  metricIndex = PreferenceValues.metricIndex;
  TDLGBoxDim& d = DLGBoxDim;
  d.CbMetric = metricType == 0;
  // The list of unit names is rebuilt for the chosen system before an index into it is set. A
  // stored index outside 0 to 3 becomes -1.
  d.ComboBox1Items = LengthUnitNames(d.CbMetric);
  d.ComboBox1ItemIndex = metricIndex >= 0 && metricIndex <= 3 ? metricIndex : -1;
  d.ComboBox1Change(TUnitSender::None);
  Panel1Resize();
  if (FmView3D.Changed) FmView3D.Changed(); // the structure view's colour
}

void TFmEditShape::LoadStartupPreferences() {
  // The default goes in first, so it holds unless loading the preferences puts another colour in
  // its place.
  BackgroundColor = PreferenceValues.EditorBackColor = kDefaultEditorBackColor;
  LoadPreferences();
}

// ---- Layer tabs and command enabling ----

void TFmEditShape::SetPortTools() {
  // Outside the 2.5D mode both kinds of port stay enabled at any level. In 2.5D mode the tab
  // decides: tab 0 takes edge and internal ports, tab 1 via ports, tab 2 edge ports again.
  const int tab = TabControl1TabIndex;
  bool edge = true, via = true;
  if (Mode25D) {
    // Edge and internal ports on planar levels (even tabs), via ports on via levels.
    edge = tab % 2 == 0;
    via = !edge;
  }
  for (const char* n : {"ToolBAddPort", "ToolBAddInternalVPort", "ToolBAddInternalHPort", "AddPort1"})
    Control(n).Enabled = edge;
  Control("ToolBAddViaPort").Enabled = via;
  Control("AddViaport1").Enabled = via;
}

void TFmEditShape::TabControl1Change() {
  const int tab = TabControl1TabIndex;
  // Tabs count from the top of the stack downwards, levels from the bottom upwards. With NSubs at
  // 5, tab 0 is level 3 and tab 1 is level 2; the same formula is used when the layer's properties
  // are edited.
  CurrentDLayer = NSubs - tab - 2;
  SetPortTools();
  // LayerNames is zero-based, so level d has its name at d - 1. In the new project tab 0 reads
  // index 2, "air", and tab 1 index 1, "GaAs". An index outside the list gives an empty name.
  const int nameIndex = NSubs - tab - 3;
  const std::string name = nameIndex >= 0 && nameIndex < static_cast<int>(LayerNames.size())
                               ? LayerNames[static_cast<std::size_t>(nameIndex)]
                               : std::string();
  TabControl1Hint = "Now Editing layer " + std::to_string(tab + 1) + ": " + name;
  // The prisms are rebuilt as well, because the current level is drawn there as the active one.
  DrawShapes(true);
}

void TFmEditShape::SelectLayerTab(int index) {
  // An index without a tab is ignored, so the current level keeps pointing into the stack.
  if (index < 0 || index >= static_cast<int>(TabControl1Tabs.size())) return;
  TabControl1TabIndex = index;
  TabControl1Change();
}

void TFmEditShape::SetLayerTabCount(int n) {
  TabControl1Tabs.clear();
  for (int i = 1; i <= n; ++i)
    TabControl1Tabs.push_back("Layer " + std::to_string(i));
  // A new count always returns to the first tab, and the change handler then sets the level, the
  // port tools and the drawing to match. Callers that need another tab select it afterwards.
  TabControl1TabIndex = 0;
  TabControl1Change();
}

void TFmEditShape::InsertLayerTab(int index) {
  // An index past the end appends and a negative one inserts at the front, instead of handing the
  // vector an invalid position.
  index = std::clamp(index, 0, static_cast<int>(TabControl1Tabs.size()));
  TabControl1Tabs.insert(TabControl1Tabs.begin() + index, std::string());
  // Titles carry only the position, so all are rewritten: a tab inserted at index 1 of two turns
  // the old "Layer 2" into "Layer 3". Neither the selected index nor CurrentDLayer is changed
  // here; that takes a tab change.
  for (std::size_t i = 0; i < TabControl1Tabs.size(); ++i)
    TabControl1Tabs[i] = "Layer " + std::to_string(i + 1);
  NotifyChanged();
}

void TFmEditShape::DeleteLayerTab(int index) {
  if (index < 0 || index >= static_cast<int>(TabControl1Tabs.size())) return;
  TabControl1Tabs.erase(TabControl1Tabs.begin() + index);
  for (std::size_t i = 0; i < TabControl1Tabs.size(); ++i)
    TabControl1Tabs[i] = "Layer " + std::to_string(i + 1);
  // Keeps the selection on an existing tab: with index 2 selected, deleting one of three tabs
  // gives min(2, 1) = 1. With no tab left it is 0. CurrentDLayer is not worked out again here.
  TabControl1TabIndex =
      std::min(TabControl1TabIndex, std::max(0, static_cast<int>(TabControl1Tabs.size()) - 1));
  NotifyChanged();
}

// Shows one page of the toolbar by hiding every button whose index lies outside the page's range.
// The ranges join without a gap: 0 to 20, 21 to 44, 45 to 67 and 68 to the end. A page number
// outside 0 to 3 leaves the buttons as they are.
void TFmEditShape::TabControlMenuChange() {
  int first = 0, last = -1;
  switch (TabControlMenuTabIndex) {
  case 0:
    first = 0, last = 20;
    break;
  case 1:
    first = 21, last = 44;
    break;
  case 2:
    first = 45, last = 67;
    break;
  case 3:
    // The last page runs to the end of the list, so a button appended there shows up on it without
    // a change to the numbers.
    first = 68, last = static_cast<int>(kToolBar1Buttons.size()) - 1;
    break;
  default:
    return;
  }
  for (int i = 0; i < static_cast<int>(kToolBar1Buttons.size()); ++i)
    controls_[kToolBar1Buttons[static_cast<std::size_t>(i)]].Visible = i >= first && i <= last;
  // The zoom-area button sits among the post-processing buttons but belongs to drawing.
  controls_[kToolBar1Buttons[kToolBZoomArea]].Visible = TabControlMenuTabIndex == 1;
  NotifyChanged();
}

void TFmEditShape::SortListaOggetti() {
  // Highest level first; shapes of one level keep their order.
  std::stable_sort(ListaOggetti.begin(), ListaOggetti.end(),
                   [](const auto& a, const auto& b) { return a->DLayer > b->DLayer; });
}

void TFmEditShape::ShowAlllayers1Click() {
  TControlState& item = Control("ShowAlllayers1");
  item.Checked = !item.Checked;
  ShowAlllayers1Checked = item.Checked;
  // The prisms do not depend on this switch, only the visibility and colours on the canvas do, so
  // the 3D view is left alone.
  DrawShapes(false);
}

void TFmEditShape::N25DMode1Click() {
  if (RefusedWhileComputing()) return;
  // The substrate window's "2.5D simulation" box does the switch: the slicing question, the mode
  // in the status bar, the tab, and the project changed with its results out of date.
  DataForm.SetCbTwoAndHalf(!Mode25D);
  // Mode25D is read again after the switch, so the check mark and the status text show the mode
  // that came out of it rather than the one asked for.
  ShowProjectMode();
  NotifyChanged();
}

void TFmEditShape::ToolBar2Click() {
  TControlState& item = Control("ToolBar2");
  item.Checked = !item.Checked;
  Control("ToolBar1").Visible = item.Checked;
  Control("TabControlMenu").Visible = item.Checked;
  NotifyChanged();
}

// The guard for commands that change the structure. On true the caller has to return at once,
// before altering any state; the beep is the only answer the user gets.
bool TFmEditShape::RefusedWhileComputing() const {
  if (!StructureLocked()) return false;
  Beep();
  return true;
}

void TFmEditShape::DisableModify() {
  ModifyDisabled = true;
  for (const char* n : kModifyControls)
    Control(n).Enabled = false;
  // These are kept apart from kModifyControls because EnableModify does not simply switch them all
  // back on: undo and redo depend on the history, the internal ports on the current level.
  for (const char* n : {"ToolBAddViaPort", "ToolBAddInternalVPort", "ToolBAddInternalHPort", "ToolBUndo",
                        "ToolBRedo", "Undo1", "Redo1", "ToolBCurve", "ToolBSlanting"})
    Control(n).Enabled = false;
  NotifyChanged();
}

void TFmEditShape::EnableModify() {
  ModifyDisabled = false;
  if (Undo.currentUndoIndex > 0)
    for (const char* n : {"Undo1", "ToolBUndo", "Redo1", "ToolBRedo"})
      Control(n).Enabled = true;
  for (const char* n : kModifyControls)
    Control(n).Enabled = true;
  Control("ToolBAddInternalVPort").Enabled = false;
  Control("ToolBAddInternalHPort").Enabled = false;
  for (const char* n : {"ToolBAddViaPort", "ToolBCurve", "ToolBSlanting"})
    Control(n).Enabled = true;
  // The last word on the port buttons. The loops above switch them wholesale, then SetPortTools,
  // called from here, narrows them to what the level takes: on tab 1 in 2.5D mode ToolBAddPort
  // goes off again, on tab 0 the internal-port buttons come back on.
  TabControl1Change();
}

// ---- Canvas ----

void TFmEditShape::SetPanelSize(int width, int height) {
  Canvas.PanelWidth = width;
  Canvas.PanelHeight = height;
  Panel1Resize();
}

// The common end of the view commands: it takes the magnification from the check marks, lays the
// canvas out, redraws the layout and, with real-time meshing on, meshes again. Callers set their
// check marks and flags first and leave ZoomX and ZoomZ to this method.
void TFmEditShape::Panel1Resize() {
  if (!closing) {
    // The first match wins: 2x, then 4x. An area zoom keeps the factors Canvas.ZoomToArea has set,
    // and only without any of the three does the picture go back to 1.
    if (Control("Zoom2001").Checked)
      Canvas.ZoomX = Canvas.ZoomZ = 2;
    else if (Control("ZoomEditor4001").Checked)
      Canvas.ZoomX = Canvas.ZoomZ = 4;
    else if (!ZoomedToArea)
      Canvas.ZoomX = Canvas.ZoomZ = 1;
    Canvas.Relay();
    Canvas.ScrollAdjust();
    DrawShapes(true);
    Canvas.ScrollAdjust();
    // Has to follow DrawShapes, which clears the mesh drawing. A mesh made earlier would vanish
    // from the canvas.
    if (Mesh1Checked && !SimulationRunning()) MeshLayout();
  }
  // Worked out again because it depends on the canvas size in pixels, which may just have changed.
  // FitInGridChoice holds what the user asked for, FitInGrid what is in force now.
  FitInGrid = SnappingSwitch(FitInGrid, FitInGridChoice, GridX, GridZ, Canvas.Width, Canvas.Height);
  NotifyChanged();
}

bool TFmEditShape::GridDotsShown() const {
  return CbShowGrid() && Canvas.GridDotsFit(GridX, GridZ);
}

void TFmEditShape::Zoom2001Click() {
  TControlState& zoom = Control("Zoom2001");
  // Only the check mark is toggled here. Panel1Resize at the end turns it into ZoomX = ZoomZ = 2,
  // or back to 1 when it goes off and no area zoom holds.
  zoom.Checked = !zoom.Checked;
  // The area commands are off while 2x is on, because Panel1Resize would put the fixed factor in
  // place of the area's own.
  for (const char* n : {"ZoomArea1", "ZoomArea2", "ZoomArea3", "ToolBZoomArea"})
    Control(n).Enabled = !zoom.Checked;
  Control("ZoomEditor4001").Checked = false;
  Control("ToolBzoom").Checked = zoom.Checked;
  Canvas.ScrollReset();
  Control("LowScroll").Visible = Control("RightScroll").Visible = zoom.Checked;
  Panel1Resize();
}

void TFmEditShape::ZoomEditor4001Click() {
  // Has to be cleared, since Panel1Resize tests 2x first and would never reach 4x with both
  // checked.
  Control("Zoom2001").Checked = false;
  TControlState& zoom = Control("ZoomEditor4001");
  zoom.Checked = !zoom.Checked;
  for (const char* n : {"ZoomArea1", "ZoomArea2", "ZoomArea3", "ToolBZoomArea"})
    Control(n).Enabled = !zoom.Checked;
  Control("ToolBzoom").Checked = zoom.Checked;
  Canvas.ScrollReset();
  Control("LowScroll").Visible = Control("RightScroll").Visible = zoom.Checked;
  Panel1Resize();
}

// Only arms the tool. The next two canvas clicks go to ZoomAreaClick, and the pending rectangle
// tool is cancelled so that the clicks do not serve both.
void TFmEditShape::ZoomArea1Click() {
  CancelRectangleTool();
  ZoomAreaTool = true;
  ZoomAreaStarted = false;
  Control("ToolBZoomArea").Checked = true;
  NotifyChanged();
}

void TFmEditShape::ZoomAreaClick(int x, int z) {
  if (!ZoomAreaTool) return;
  // The first click stores one corner of the area in AnchorX and AnchorY and returns; the second
  // takes the opposite corner and zooms.
  if (!ZoomAreaStarted) {
    AnchorX = x;
    AnchorY = z;
    ZoomAreaStarted = true;
    NotifyChanged();
    return;
  }
  ZoomAreaStarted = false;
  Canvas.ZoomToArea(AnchorX, AnchorY, x, z);
  // Must be set before Panel1Resize, which would otherwise reset the factors just chosen to 1.
  ZoomedToArea = true;
  // An area zoom cannot be started within another one. The commands stay off until
  // ViewAllUnzoom1Click enables them again.
  for (const char* n : {"ZoomArea1", "ZoomArea2", "ZoomArea3", "ToolBZoomArea"})
    Control(n).Enabled = false;
  Panel1Resize();
  ZoomAreaTool = false;
  NotifyChanged();
}

void TFmEditShape::ViewAllUnzoom1Click() {
  for (const char* n : {"ZoomArea1", "ToolBZoomArea", "ZoomArea2", "ZoomArea3"})
    Control(n).Enabled = true;
  Control("ToolBZoomArea").Checked = false;
  Control("Zoom2001").Checked = Control("ZoomEditor4001").Checked = false;
  Control("ToolBzoom").Checked = false;
  Canvas.ScrollReset();
  Control("LowScroll").Visible = Control("RightScroll").Visible = false;
  // Together with the check marks cleared above, this leaves Panel1Resize no reason to magnify, so
  // it returns to the factor 1. The flags must therefore go before the call.
  ZoomedToArea = ZoomAreaTool = ZoomAreaStarted = false;
  Panel1Resize();
}

void TFmEditShape::HScrollChange(int position) {
  Canvas.HScrollChange(position);
  Panel1Resize();
}

void TFmEditShape::VScrollChange(int position) {
  Canvas.VScrollChange(position);
  Panel1Resize();
}

void TFmEditShape::Grid1Click() {
  // The grid is the project's (its file keeps it), and with no shape it sets the edge-mesh
  // distances: while a computation goes, the run's project stays as it started.
  if (RefusedWhileComputing()) return;
  // The dialog shows the user's own choice, not FitInGrid, which Panel1Resize may have set
  // differently for the present canvas size.
  GridForm1.CkFit = FitInGridChoice;
  GridForm1.EGridx.SetText(IntToStr(GridX));
  GridForm1.EGridz.SetText(IntToStr(GridZ));
  GridForm1.ModalResult = 0;
  const int result = ShowGridDialog ? ShowGridDialog(GridForm1) : mrCancel;
  if (result != mrOk) return;
  FitInGrid = FitInGridChoice = GridForm1.CkFit;
  // Both counts are read and tested before either is stored, so a refused pair leaves GridX and
  // GridZ as they were.
  const int gx = StrToInt(GridForm1.EGridx.Text);
  const int gz = StrToInt(GridForm1.EGridz.Text);
  // The dialog refuses counts below one; a grid of no cells would divide the box by zero.
  if (gx < 1 || gz < 1) throw std::invalid_argument(InvalidValueText);
  GridX = gx;
  GridZ = gz;
  // The integer division counts full fifties: 120 columns give 120 / (2 + 1) = 40, and 40 columns
  // give 40 / (0 + 1) = 40. Once there is a shape, a new grid leaves the edge-mesh distances
  // alone.
  if (ListaOggetti.empty()) {
    // A first grid also sets the edge-mesh distances: at least one edge cell per grid cell
    // (in steps of 50 cells).
    const double ex = static_cast<double>(GridX) / (GridX / 50 + 1);
    const double ez = static_cast<double>(GridZ) / (GridZ / 50 + 1);
    // The distance can only grow here, since max keeps a larger existing value. What is stored is
    // the evaluated number, so an expression typed before is replaced by its value.
    FmMeshOption.Erx =
        FloatToStrF(std::max(ex, EvaluateExpression(FmMeshOption.Erx)), FloatFormat::General, 15, 0);
    FmMeshOption.Erz =
        FloatToStrF(std::max(ez, EvaluateExpression(FmMeshOption.Erz)), FloatFormat::General, 15, 0);
  }
  Panel1Resize();
}

void TFmEditShape::Backgroundcolor1Click() {
  TColor c = BackgroundColor;
  if (ChooseColor && ChooseColor(c)) BackgroundColor = PreferenceValues.EditorBackColor = c;
  Panel1Resize();
}

// ---- Drawing ----

void TFmEditShape::PlaceShape(TMyShape& s) {
  const int W = Canvas.Width, H = Canvas.Height;
  // Metres become pixels by canvas size over box size, plus the canvas origin. In a box 100 um
  // wide drawn 800 pixels wide, a shape at 25 um starts at 200 + Canvas.Left. The box sides divide
  // here, so they must never be zero.
  s.Top = RoundHalfEven(s.Posy * H / BoxDimZ) + Canvas.Top;
  s.Left = RoundHalfEven(s.Posx * W / BoxDimX) + Canvas.Left;
  s.Height = RoundHalfEven(s.Dimz * H / BoxDimZ);
  s.Width = RoundHalfEven(s.Dimx * W / BoxDimX);
  // The outline in pixels relative to the shape's corner, from the vertices in metres.
  s.IPoints.resize(s.RPoints.size());
  for (std::size_t i = 0; i < s.RPoints.size(); ++i) {
    // The vertices are given in box coordinates, so the canvas origin is added and the shape's own
    // corner taken off: a vertex at the shape's Posx comes out as 0.
    s.IPoints[i].X = RoundHalfEven(s.RPoints[i].x * W / BoxDimX) + Canvas.Left - s.Left;
    s.IPoints[i].Y = RoundHalfEven(s.RPoints[i].y * H / BoxDimZ) + Canvas.Top - s.Top;
  }
}

void TFmEditShape::PlaceLines(TMyShape& s) {
  const int W = Canvas.Width, H = Canvas.Height;
  const bool drawn = s.Visible;
  // The index is the side: 0 left, 1 right, 2 top, 3 bottom, with a negative slot for no port.
  // DeEmbDistance and PolygonEdgeOnWallSpan use the same numbering, so the order must not change.
  const int slots[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
  if (DeembedOn) {
    for (int side = 0; side < 4; ++side) {
      if (slots[side] < 0) continue;
      double a = 0, b = 0, len = 0;
      // Without an edge on that wall there is no reference plane to draw, even if the shape has a
      // port on the side.
      if (!PolygonEdgeOnWallSpan(s, side, a, b, len)) continue;
      const double m = std::min(a, b);
      const bool vertical = side < 2;
      // There is one distance per side of the box, not per port, so conductors with ports on the
      // same wall share it and a correction made for one holds for the others.
      const double d = DeEmbDistance[static_cast<std::size_t>(side)];
      // A plane beyond the conductor is moved to its far edge first, then reported.
      const int planePx = vertical ? RoundHalfEven(d * W / BoxDimX) : RoundHalfEven(d * H / BoxDimZ);
      if (planePx > (vertical ? s.Width : s.Height)) {
        // Changes the stored distance, not just the drawing. The plane then falls exactly on the
        // far edge, at most s.Width or s.Height in pixels, so the next redraw does not bring up
        // the message again. The comparison needs the pixel size PlaceShape has set.
        DeEmbDistance[static_cast<std::size_t>(side)] = std::max(vertical ? s.Dimx : s.Dimz, 0.0);
        MessageDlg("verify the distance of the reference plane: it is outside the conductor; it "
                   "has been automatically displaced",
                   mtWarning, {mbOK}, 0);
      }
      const double dd = DeEmbDistance[static_cast<std::size_t>(side)];
      TCanvasLine line{0, 0, 0, 0, clGreen, 6};
      if (vertical) {
        // The distance runs inwards from the port's own side. On a conductor 50 um long with a
        // distance of 10 um the plane lies at 10 um for a left port and at 50 - 10 = 40 um for a
        // right one.
        const int x =
            side == 0 ? RoundHalfEven(dd * W / BoxDimX) : RoundHalfEven((s.Dimx - dd) * W / BoxDimX);
        line.X0 = line.X1 = s.Left + x;
        line.Y0 = RoundHalfEven(m * H / BoxDimZ) + Canvas.Top;
        line.Y1 = RoundHalfEven((m + len) * H / BoxDimZ) + Canvas.Top;
      } else {
        const int y =
            side == 2 ? RoundHalfEven(dd * H / BoxDimZ) : RoundHalfEven((s.Dimz - dd) * H / BoxDimZ);
        line.Y0 = line.Y1 = s.Top + y;
        line.X0 = RoundHalfEven(m * W / BoxDimX) + Canvas.Left;
        line.X1 = RoundHalfEven((m + len) * W / BoxDimX) + Canvas.Left;
      }
      // Visibility is tested only here, so the distance is also checked and corrected for a
      // conductor on a level that is not shown.
      if (drawn) ShapeLines.push_back(line);
    }
  }
  const auto port = [](int slot) -> TEdgePort* {
    return slot >= 0 && slot < static_cast<int>(ListaPorte.size())
               ? ListaPorte[static_cast<std::size_t>(slot)].get()
               : nullptr;
  };
  // PosInHostCond is in metres from the host's left edge for this port and from its top edge for
  // the one below. The line crosses the whole conductor at that position.
  if (TEdgePort* p = port(s.InternalPortH); p && drawn) {
    const int x = s.Left + RoundHalfEven(p->PosInHostCond * W / BoxDimX);
    ShapeLines.push_back({x, s.Top, x, s.Top + s.Height, clRed, 6});
  }
  if (TEdgePort* p = port(s.InternalPortV); p && drawn) {
    const int y = s.Top + RoundHalfEven(p->PosInHostCond * H / BoxDimZ);
    ShapeLines.push_back({s.Left, y, s.Left + s.Width, y, clRed, 6});
  }
}

void TFmEditShape::PlacePorts(TMyShape& s) {
  const bool current = s.DLayer == CurrentDLayer;
  // The position in this array picks the branch below: 0 to 3 are the sides, 4 the via port, 5 and
  // 6 the internal ports. A new kind of port needs a place here and a branch of its own.
  const int slots[7] = {s.PortL, s.PortR, s.PortT, s.PortB, s.ViaPort, s.InternalPortV, s.InternalPortH};
  for (int k = 0; k < 7; ++k) {
    const int slot = slots[k];
    if (slot < 0 || slot >= static_cast<int>(ListaPorte.size())) continue;
    TEdgePort& p = *ListaPorte[static_cast<std::size_t>(slot)];
    // Slots count from 0 and the labels from 1, so slot 0 reads "P 1".
    p.Hint = "P " + std::to_string(slot + 1);
    if (k < 4) {
      double a = 0, b = 0, len = 0;
      // A port kept off its wall has no edge there: it is drawn at the middle of its side.
      const bool onWall = PolygonEdgeOnWallSpan(s, k, a, b, len);
      if (!onWall && k < 2) a = s.Posy, b = s.Posy + s.Dimz;
      if (!onWall && k >= 2) a = s.Posx, b = s.Posx + s.Dimx;
      const double mid = (a + b) / 2;
      if (k < 2) {
        // The offsets fit a symbol 20 pixels across: minus 10 centres it on the edge, and minus 20
        // on the right keeps it inside the conductor, so a right edge at 500 puts its left side at
        // 480.
        p.Top = RoundHalfEven(mid * Canvas.Height / BoxDimZ) + Canvas.Top - 10;
        p.Left = k == 0 ? s.Left : s.Left + s.Width - 20;
      } else {
        p.Left = RoundHalfEven(mid * Canvas.Width / BoxDimX) + Canvas.Left - 10;
        p.Top = k == 2 ? s.Top : s.Top + s.Height - 20;
      }
    } else if (k == 4) {
      p.Top = s.Height / 2 + s.Top - 10;
      p.Left = s.Width / 2 + s.Left - 10;
    } else if (k == 5) {
      p.Top = s.Top + TruncatePixels(Canvas.Height * p.PosInHostCond / BoxDimZ) - 10;
      p.Left = s.Width / 2 + s.Left - 10;
    } else {
      p.Top = s.Height / 2 + s.Top - 10;
      p.Left = s.Left + TruncatePixels(Canvas.Width * p.PosInHostCond / BoxDimX) - 10;
    }
    // Gives the number in the tab's title: with NSubs at 5, level 3 is 5 - 3 - 1 = 1, which is
    // "Layer 1".
    p.Layer = NSubs - s.DLayer - 1;
    p.Brush.Color = PortColor(current, p.kind);
    p.Visible = current || ShowAlllayers1Checked;
  }
}

void TFmEditShape::AddBoxPrisms() {
  const auto whole = [](TKindShape kind, double posToGround) {
    T3DShape p;
    p.Dimx = BoxDimX;
    p.Dimz = BoxDimZ;
    p.kind = kind;
    p.posToGround = posToGround;
    return p;
  };
  // One plate over the full box for each level, with the current one marked. That mark is why a
  // tab change has to rebuild the prisms.
  for (int i = 1; i <= NSubs; ++i)
    Prisms.push_back(
        whole(i == CurrentDLayer ? TKindShape::kActiveDLayer : TKindShape::kDLayer, GetLayerY(i)));
  // A magnetic wall takes precedence: if both flags are set, one plate of the magnetic kind is
  // added, not two on top of each other. The bottom wall follows the same rule.
  if (TopWallClosed || TopWallPMC)
    Prisms.push_back(whole(TopWallPMC ? TKindShape::kPMC : TKindShape::kGround, GetLayerY(NSubs)));
  if (BottomWallClosed || BottomWallPMC)
    Prisms.push_back(whole(BottomWallPMC ? TKindShape::kPMC : TKindShape::kGround, 0));
}

void TFmEditShape::AddWallPrisms() {
  const double h = GetLayerY(NSubs);
  if (ShowWRWalls) {
    // Each row holds x, z, width and depth of one side wall. The extent of 1e-20 makes the plate
    // practically flat without being zero.
    const double walls[4][4] = {{0, 0, BoxDimX, 1e-20},
                                {0, 0, 1e-20, BoxDimZ},
                                {0, BoxDimZ, BoxDimX, 1e-20},
                                {BoxDimX, 0, 1e-20, BoxDimZ}};
    for (const auto& w : walls) {
      T3DShape p;
      p.Posx = w[0], p.Posy = w[1], p.Dimx = w[2], p.Dimz = w[3];
      p.kind = TKindShape::kwalls;
      p.Colore = 0xDDAFA2;
      p.posToGround = -1e-10;
      p.t = h;
      Prisms.push_back(p);
    }
  }
  // Magnetic side walls reach beyond the box so that they read as planes, not as edges.
  const auto magnetic = [&](double posx, double posy, double dimx, double dimz, bool symmetry) {
    T3DShape p;
    p.Posx = posx, p.Posy = posy, p.Dimx = dimx, p.Dimz = dimz;
    p.kind = TKindShape::kwalls;
    p.Colore = symmetry ? 0xFF0000 : 0x000080;
    // Twice the stack height, sunk by a quarter of that: for a stack 100 um high the wall is 200
    // um tall and runs from -50 to 150 um, so it stands out equally above and below.
    p.t = 2 * h;
    p.posToGround = -p.t / 4;
    Prisms.push_back(p);
  };
  if (RightWallPMC) magnetic(BoxDimX, -BoxDimZ / 3, 1e-20, 2 * BoxDimZ, RightWallSymmetry);
  if (LowerWallPMC) magnetic(-BoxDimX / 3, BoxDimZ, 2 * BoxDimX, 1e-20, LowerWallSymmetry);
}

// Rebuilds the picture from the layout: frame, lines, shapes and ports, plus the prisms of the 3D
// view when T3DToo is set. Pass false only when nothing the prisms show has changed, since they
// are then kept as they were and PrismsChanged is not called.
void TFmEditShape::DrawShapes(bool T3DToo) {
  ClearMeshDrawing(); // the layout is drawn afresh; a new mesh draws itself over it
  // The inspected cells are those of the layout as it was drawn: an open, a run's meshing or an
  // edit must not leave them over another structure.
  MeshOverlay.clear();
  MeshOverlayShown = false;
  Image1 = {Canvas.Left, Canvas.Top, Canvas.Width, Canvas.Height};
  UpdateConductorLevels();
  // PlaceLines only appends, so lines left from the previous drawing would pile up without this.
  ShapeLines.clear();
  if (T3DToo) {
    Prisms.clear();
    AddBoxPrisms();
  }
  for (auto& ps : ListaOggetti) {
    TMyShape& s = *ps;
    // Comes first in the loop, because PlaceLines positions its lines by the pixel corner and size
    // set here.
    PlaceShape(s);
    if (T3DToo) {
      T3DShape p;
      p.Posx = s.Posx, p.Posy = s.Posy, p.Dimx = s.Dimx, p.Dimz = s.Dimz;
      p.Shape = s.Shape();
      p.RPoints = s.RPoints;
      p.kind = s.Material == 1 ? TKindShape::kDielectric : TKindShape::kConductor;
      p.Colore = s.StdColor;
      p.posToGround = GetLayerY(s.DLayer);
      // A planar level of the 2.5D stack is drawn as a sheet, any other level with its thickness.
      const bool sheet = Mode25D && (NSubs - s.DLayer - 1) % 2 != 0;
      // With NSubs at 5, level 3 gives 5 - 3 - 1 = 1, an odd number and thus a sheet, while level
      // 2 gives 2 and takes its layer's height. The floor of 1e-6 m keeps a very thin layer
      // visible, and also serves a level outside 1 to MaxLayers.
      p.t = sheet
                ? 1e-10
                : std::max(s.DLayer >= 1 && s.DLayer <= MaxLayers ? HLayer[static_cast<std::size_t>(s.DLayer)]
                                                                  : 0.0,
                           1e-6);
      Prisms.push_back(std::move(p));
    }
    if (s.DLayer == CurrentDLayer) {
      s.Visible = true;
      s.Brush().Color = s.StdColor;
      // A red outline survives the redraw, any other colour is reset. The aqua of the contact
      // highlight therefore goes back to white here, or to yellow on another level.
      if (s.Pen().Color != clRed) s.Pen().Color = clWhite;
    } else if (ShowAlllayers1Checked) {
      s.Visible = true;
      s.Brush().Color = s.UnselColor;
      if (s.Pen().Color != clRed) s.Pen().Color = clYellow;
    } else {
      s.Visible = false;
    }
    // Has to wait until the visibility is settled above, since PlaceLines reads s.Visible to
    // decide whether to draw.
    PlaceLines(s);
    RedrawPorts(s);
  }
  if (T3DToo) {
    AddWallPrisms();
    if (PrismsChanged) PrismsChanged();
  }
  ++DrawCount;
  NotifyChanged();
}

// ---- Undo ----

int TFmEditShape::UndoDepth() const {
  return FmPreferences.UndoMaxStackSize;
}

void TFmEditShape::PushListeOggetti() {
  if (!Undo.Push(ListaOggetti, ListaPorte, UndoDepth())) return;
  // The first snapshot is the present layout itself, as LayoutLoaded pushes it. Only from the
  // second one on is there an earlier state to go back to.
  if (Undo.Count() >= 2) Control("Undo1").Enabled = Control("ToolBUndo").Enabled = true;
  NotifyChanged();
}

void TFmEditShape::PopListeOggetti() {
  if (Undo.currentUndoIndex >= 0) {
    // Pop is about to replace the shapes. Each is announced as leaving while it still exists, so
    // that groups, drag source and clipboard let go of it or take a copy.
    for (const auto& s : ListaOggetti)
      ShapeRemoving(s.get());
    const std::size_t ports = ListaPorte.size();
    Undo.Pop(ListaOggetti, ListaPorte);
    // The same count of ports is nothing the port lists or the charts need to hear of.
    if (ListaPorte.size() != ports) {
      portsRestored_ = true;
      // Resets the flag when the block is left, even if a listener of the port change throws. A
      // flag stuck at true would make later port changes look like restored ones.
      struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
      } clear{portsRestored_};
      NotifyPortsChanged(static_cast<int>(ListaPorte.size()));
    }
    DrawShapes(true);
    // The read-out named the position of a shape the restored layout no longer holds there.
    StatusPanel0.clear();
  }
  Control("Undo1").Enabled = Undo.currentUndoIndex >= 0;
  Control("ToolBUndo").Enabled = Control("Undo1").Enabled;
}

// For changes that make the computed results out of date: the commands that show them go off along
// with the results. Undo and a new box size use it.
void TFmEditShape::DropResultViews() {
  for (const char* n : {"N3DGraph1", "ToolBCurrents", "ToolBDeEmb", "DeembeddingLineparameters1"})
    Control(n).Enabled = false;
}

void TFmEditShape::Undo1Click() {
  if (RefusedWhileComputing()) return;
  Control("Redo1").Enabled = Control("ToolBRedo").Enabled = true;
  // The shapes and ports on screen are hidden before the restored lists take their place; the
  // redraw then decides the visibility of the restored ones.
  for (auto& s : ListaOggetti)
    s->Visible = false;
  for (auto& p : ListaPorte)
    p->Visible = false;
  PopListeOggetti();
  Panel1Resize();
  // The results were computed for the layout just left, so a restored structure counts as changed
  // even if it equals an older computed one.
  InvalidateResults();
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
  FileVersion = 15;
  DropResultViews();
  NotifyChanged();
}

void TFmEditShape::Redo1Click() {
  if (RefusedWhileComputing()) return;
  // Redo only moves the position in the history forward and lets the undo command restore from
  // there. Whatever is changed in Undo1Click, such as dropping the results, applies to redo as
  // well.
  Undo.StepForward();
  Undo1Click();
}

void TFmEditShape::ResetListeOggetti() {
  // Leaves the history empty, without even the present layout. LayoutLoaded pushes that right
  // afterwards, so that the first edit has a state to return to.
  Undo.Reset();
  // The layout is replaced (New, an open): the read-out of the previous one's shape goes with it.
  StatusPanel0.clear();
  for (const char* n : {"Undo1", "ToolBUndo", "Redo1", "ToolBRedo"})
    Control(n).Enabled = false;
  NotifyChanged();
}

void TFmEditShape::PushEvent(TEEventType kind, const TMyShape* modiObj, int positionInList) {
  if (!Undo.PushEvent(kind, modiObj, positionInList, ListaOggetti, ListaPorte, UndoDepth())) return;
  // One recorded event is enough to enable undo, whereas PushListeOggetti waits for a second
  // snapshot.
  if (Undo.currentUndoIndex >= 0) Control("Undo1").Enabled = Control("ToolBUndo").Enabled = true;
  NotifyChanged();
}

// ---- Box size ----

void TFmEditShape::ToolBSizeClick() {
  if (RefusedWhileComputing()) return;
  RefImageVisible = true;
  TDLGBoxDim& d = DLGBoxDim;
  d.ShowLength(d.Ea, BoxDimX);
  d.ShowLength(d.Eb, BoxDimZ);
  d.GroupPositionVisible = d.LabRightxVisible = d.LabrightyVisible = d.Panel1Visible = false;
  d.Caption = "Box Dimensions";
  d.HelpContext = 300;
  // Starting with Apply makes the loop run at least once. Apply shows the dialog again after
  // taking the values, OK ends the loop after its pass, and any other result leaves before
  // anything is changed.
  d.ModalResult = mrApply;
  d.GroupBox1Enabled = true;
  while (d.ModalResult == mrApply) {
    d.ModalResult = ShowBoxDialog ? ShowBoxDialog(d) : mrCancel;
    if (d.ModalResult != mrOk && d.ModalResult != mrApply) break;
    double x = 0, z = 0;
    try {
      x = d.Metres(d.Ea);
      z = d.Metres(d.Eb);
    } catch (const std::exception&) {
      Beep();
      MessageDlg(WrongFormatBoxText, mtError, {mbOK}, 0);
      continue;
    }
    // Every pixel mapping divides by the box: an empty or inverted box is refused and the
    // dialog shown again.
    if (!(x > 0) || !(z > 0)) {
      MessageDlg(InvalidValueText, mtError, {mbOK}, 0);
      // Turns an OK into an Apply, because the continue below tests the loop condition and would
      // otherwise close the dialog on the refused values.
      d.ModalResult = mrApply;
      continue;
    }
    // An unchanged box keeps the computed results. The continue still tests the loop condition, so
    // OK closes the dialog and Apply shows it again.
    if (IsEqualRel(x, BoxDimX) && IsEqualRel(z, BoxDimZ)) continue;
    InvalidateResults();
    if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
    FileVersion = 15;
    BoxDimX = x;
    BoxDimZ = z;
    // The calibration windows' guides follow the box, open or not: a calibration computed
    // later must not use the old width.
    ProjectSolverData.awg = std::max(BoxDimX, BoxDimZ);
    // The guide width is the longer side of the box: 100 by 60 um gives 100 um.
    FmWaveguide.SetGuideWidth(ProjectSolverData.awg);
    if (SenseLayerOn)
      for (auto& s : ListaOggetti)
        if (s->DLayer == NSubs - 2) {
          // The sense layer's rectangle covers the whole box, so it grows or shrinks with it. It
          // is looked for on level NSubs - 2, and the search ends at the first shape found there.
          s->Dimx = BoxDimX;
          s->Dimz = BoxDimZ;
          s->BorderxR = BoxDimX;
          s->BorderyB = BoxDimZ;
          break;
        }
    FmMMWaveguide.SetGuideSizes(BoxDimX, BoxDimZ);
    DrawShapes(true);
    DropResultViews();
  }
  RefImageVisible = false;
  NotifyChanged();
}

// ---- Project life ----

void TFmEditShape::LayoutLoaded() {
  senseSaved_.reset(); // the loaded stack is not the one the sense layer was added to
  // Every length field and label names the box dialog's unit: it follows the file's unit.
  DLGBoxDim.CbMetric = ProjectView.CbMetric;
  DLGBoxDim.ComboBox1Items = LengthUnitNames(ProjectView.CbMetric);
  DLGBoxDim.ComboBox1ItemIndex = ProjectView.UnitIndex;
  DropReferenceBitmap();
  // The stack holds three more levels than there are tabs: NSubs at 5 gives 2 tabs. A smaller
  // stack still gets one, so the first tab exists.
  SetLayerTabCount(std::max(NSubs - 3, 1));
  // The file decides the mode without passing through the substrate window's box.
  ShowProjectMode();
  ResetListeOggetti();
  // The loaded layout becomes the first entry of the emptied history. As a single snapshot it does
  // not enable undo yet.
  PushListeOggetti();
  Canvas.ScrollReset();
  Panel1Resize();
  // The waveguide calibration needs a two-port; otherwise its window and the charts' boxes go.
  const bool twoPorts = ListaPorte.size() == 2;
  Control("TBWvGCal").Enabled = twoPorts;
  if (!twoPorts) {
    FmDataBrowser.HidecbTE();
    if (FmWaveguide.HideWindow) FmWaveguide.HideWindow();
  }
  NotifyChanged();
}

void TFmEditShape::ShowProjectMode() {
  Control("N25DMode1").Checked = Mode25D;
  StatusPanel2 = Mode25D ? "2.5D Mode" : "3D Mode";
}

// Has to be called while the shape is still alive, because its contents may be copied here. It
// clears the editor's plain pointers to the shape, so whatever takes a shape out of the layout
// must call it first.
void TFmEditShape::ShapeRemoving(TMyShape* shape) {
  GroupOfShapes.RemoveShape(shape);
  // A paste after a delete, cut, undo or open still places what was copied: the clipboard
  // switches to its own copy of a shape that leaves the layout.
  auto& copied = BufGroupOfShapes.ListofShapes();
  const bool inGroup = std::find(copied.begin(), copied.end(), shape) != copied.end();
  // A shape that is already one of the clipboard's own copies needs no further copy.
  const bool kept = std::any_of(clipKept_.begin(), clipKept_.end(),
                                [&](const std::unique_ptr<TMyShape>& k) { return k.get() == shape; });
  if (!kept && (inGroup || ClipboardShape == shape)) {
    // One copy serves both the group and ClipboardShape, so the two keep referring to the same
    // shape. clipKept_ owns it; moving the pointer into that list leaves the object where it is,
    // so the plain pointers set before stay valid.
    auto copy = std::make_unique<TMyShape>();
    copy->Assign(*shape);
    std::replace(copied.begin(), copied.end(), shape, copy.get());
    if (ClipboardShape == shape) ClipboardShape = copy.get();
    clipKept_.push_back(std::move(copy));
  }
  if (DragSource == shape) DragSource = nullptr;
  // The ranks are keyed by address. A later shape allocated at the same address would otherwise
  // take over the rank of the one that has gone.
  stackRank_.erase(shape);
  if (ShapeToBeMerged == shape) ShapeToBeMerged = nullptr;
  if (ShapeToBeAligned == shape) ShapeToBeAligned = nullptr;
  Undo.ShapeRemoving(shape);
}

void InstallEditorWiring() {
  // FormCreate resets the layout, so it runs only if the window has not been created yet; a second
  // call of this function leaves an open project alone.
  if (!FmEditShape.Created()) FmEditShape.FormCreate();
  PreferenceServices.Loaded = [] { FmEditShape.ApplyPreferences(); };
}

void ShowEditorStatus(const std::string& text) {
  FmEditShape.StatusPanel1 = text;
  FmEditShape.NotifyChanged();
}

void DisableEditorResultCommands() {
  TFmEditShape& e = FmEditShape;
  // Goes further than DropResultViews: Graph1 and the animation commands go off as well, and the
  // line-parameter plot is hidden.
  for (const char* n : {"Graph1", "N3DGraph1", "Animationwindow1", "DeembeddingLineparameters1",
                        "ToolBCurrents", "ToolBAnim", "ToolBDeEmb"})
    e.Control(n).Enabled = false;
  FmPlotLineParam.Hide();
  e.NotifyChanged();
}

} // namespace quelmar
