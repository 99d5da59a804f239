// Editor (FmEditShape): the layout editor's model. It holds the layer tabs (one a conductor level,
// tab 0 the top level), the tool-bar pages, the enabled/checked state of its commands under their
// names, the canvas picture with its zoom, scroll and grid, the undo history, the selection and
// clipboard groups, and computes what the canvas shows (DrawShapes): every shape's pixel bounds,
// vertices, visibility and colours, the reference-plane and internal-port lines, the ports'
// markers and the prisms of the 3D structure view. The Qt window paints from it and forwards
// input to its handlers; dialogs are reached through hooks so the model runs headless. Lengths in
// metres, pixels of the picture (Image1) unless named panel pixels. Handlers throw only
// std::exception-derived errors.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/box_dimensions_window.h"
#include "editor/editor_canvas.h"
#include "editor/grid_window.h"
#include "editor/pointer_tools.h"
#include "editor/undo_stacks.h"
#include "layout/mesh_overlays.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "project/material_dialog.h"
#include "project/mesh_options.h"
#include "project/project_services.h"

namespace quelmar {

inline constexpr const char* EditorCaption = "Editor";
inline constexpr int EditorHelpContext = 10;
inline constexpr int EditorHelpTopic = 320;
inline constexpr const char* EditModeText = "Edit Mode";
inline constexpr TColor clBtnFace = 0xF0F0F0;

// One menu item or tool button: what the window shows of it.
struct TControlState {
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false; // menu check mark, or a tool button shown pressed
};

// The 79 buttons of ToolBar1 in their order, and a button's hint.
const std::vector<std::string>& ToolBar1Buttons();
std::string ToolButtonHint(const std::string& name);
inline constexpr const char* TabControlMenuCaptions[] = {"General", "Draw/Edit tools", "Post Processing",
                                                         "Tutorials"};

// A prism of the 3D structure view.
enum class TKindShape { kConductor, kDLayer, kActiveDLayer, kGround, kDielectric, kwalls, kPMC };
struct T3DShape {
  double Posx = 0, Posy = 0, Dimx = 0, Dimz = 0; // [m] rectangle in the layout plane
  double posToGround = 0;                        // [m] base above the bottom of the stack
  double t = 0;                                  // [m] thickness
  TKindShape kind = TKindShape::kConductor;
  TColor Colore = 0;
  TNewShapeType Shape = TNewShapeType::stNRectangle;
  TRealPointArray RPoints; // [m] vertices of a polygon
};

// A line drawn over a shape (reference plane, internal port), in panel pixels.
struct TCanvasLine {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  TColor Color = clWhite;
  int Width = 1;
};

class TFmEditShape {
public:
  TFmEditShape() { RegisterBuiltInCanvasTools(*this); }

  std::string Caption = EditorCaption;
  std::string StatusPanel0;                // tool prompts
  std::string StatusPanel1 = EditModeText; // mode text
  std::string StatusPanel2 = "3D Mode";

  // Layer tabs ("Layer 1" at index 0 = the top level) and their hint.
  std::vector<std::string> TabControl1Tabs{"Layer 1", "Layer 2"};
  int TabControl1TabIndex = 0;
  std::string TabControl1Hint = "Select Drawing layer";
  int TabControlMenuTabIndex = 0;

  TEditorCanvas Canvas;
  TColor BackgroundColor = clBtnFace; // ColorDialog1's colour
  bool closing = false;

  TGroupShape GroupOfShapes;    // the selection, not owning
  TGroupShape BufGroupOfShapes; // the copied group, not owning
  TMyShape* ClipboardShape = nullptr;
  TUndoStacks Undo;
  // The first step of merge and of align remembers the shape itself: a list position would name
  // another shape after a delete, an undo or a re-sort.
  const TMyShape* ShapeToBeMerged = nullptr;
  const TMyShape* ShapeToBeAligned = nullptr;
  bool pastingCond = false, PastingGroup = false, DragModeOn = false;
  int metricType = 0, metricIndex = 0;

  // Canvas tool states and the pointer, in picture pixels.
  bool RectangleTool = false, RectangleStarted = false, MeasureTool = false, MeasureStarted = false,
       ZoomAreaTool = false, ZoomAreaStarted = false, ZoomedToArea = false, PolygonByMouse = false,
       GroupSelectTool = false, GroupSelectStarted = false, CanvasNeedsRefresh = false;
  bool EdgePortTool = false, ViaPortTool = false, InternalVPortTool = false, InternalHPortTool = false;
  int AnchorX = 0, AnchorY = 0;
  int CursorX = 0, CursorY = 0;          // the snapped pointer; every click tool acts here
  int PrevCursorX = 0, PrevCursorY = 0;  // before the last movement
  std::vector<TPoint> ListaPunti;        // polygon vertices clicked so far
  std::optional<TRubberBand> RubberBand; // the figure following the pointer, if any

  // What DrawShapes computed for the canvas and the structure view.
  std::vector<TCanvasLine> ShapeLines;
  std::vector<T3DShape> Prisms;
  bool ShowWRWalls = false;            // the structure view's "Show WR Walls"
  std::function<void()> PrismsChanged; // the structure view refills itself from Prisms

  // The imported BMP reference picture, painted stretched over the canvas under the shapes; the
  // picture itself is the window's (FreeReferenceBitmap drops it). New, Open and "Clear BMP
  // Image" free it.
  bool ReferenceBitmapLoaded = false;
  std::function<void()> FreeReferenceBitmap;
  void ReferenceBitmapImported(); // the two "Clear BMP Image" items appear
  void DropReferenceBitmap();
  void ClearBMPImage1Click(); // and redraws
  // Around an import: real-time meshing is offered to be switched off first, and a layout of
  // more than 50 shapes afterwards gets a warning in the message log.
  void OfferRealTimeMeshOff();
  void WarnIfComplexImport();
  int DrawCount = 0;

  // Dialogs and choices the window shows; without them: Cancel.
  std::function<int(TDLGBoxDim&)> ShowBoxDialog;
  std::function<int(TGridForm1&)> ShowGridDialog;
  std::function<bool(TColor&)> ChooseColor;
  std::function<void()> Changed;
  void NotifyChanged() {
    if (Changed) Changed();
  }
  // The pointer moved: only the read-out and the rubber band changed, not the layout.
  std::function<void()> PointerMoved;

  // Creation: the untitled state, the default box, grid, tabs and command states.
  void FormCreate();
  // The preferences file was read: the canvas colour and the display unit it stores.
  void ApplyPreferences();
  // The first activation's preferences: the default canvas colour, then the preferences file
  // when there is one (a first start has none and keeps the default).
  void LoadStartupPreferences();
  bool Created() const { return created_; }
  TControlState& Control(const std::string& name);
  const TControlState& Control(const std::string& name) const;
  bool HasControl(const std::string& name) const { return controls_.count(name) != 0; }

  // Layer tabs: the current level is NSubs - tab index - 2.
  void TabControl1Change();
  void SelectLayerTab(int index);
  // n tabs "Layer 1" .. "Layer n", the first selected (and applied).
  void SetLayerTabCount(int n);
  // A tab inserted or removed at a position; captions renumber from the top.
  void InsertLayerTab(int index);
  void DeleteLayerTab(int index);
  static int TabControl1GetImageIndex(int tab) { return tab % 6; }
  // The tool-bar page of TabControlMenu's tab.
  void TabControlMenuChange();
  void SelectToolBarPage(int index) {
    TabControlMenuTabIndex = index;
    TabControlMenuChange();
  }

  void SortListaOggetti();
  void ShowAlllayers1Click();
  void N25DMode1Click();
  void ToolBar2Click();
  void DisableModify();
  void EnableModify();
  // A command that would edit while a computation goes: a beep, and true (the command does
  // nothing).
  bool RefusedWhileComputing() const;

  // Canvas (zoom, scroll, grid, background).
  void Panel1Resize();
  void SetPanelSize(int width, int height);
  void Zoom2001Click();
  void ZoomEditor4001Click();
  void ZoomArea1Click();
  void ViewAllUnzoom1Click();
  // The zoom-area tool's click on the picture (x, z in picture pixels).
  void ZoomAreaClick(int x, int z);
  void HScrollChange(int position);
  void VScrollChange(int position);
  void Grid1Click();
  void Backgroundcolor1Click();
  bool GridDotsShown() const;
  bool CbShowGrid() const { return GridForm1.CbShowGrid; }

  // Drawing.
  void DrawShapes(bool T3DToo);

  // Pointer tools: tracking over the picture or over a shape (x, z relative to it), the click
  // dispatch, and the tools' registration (a tool of the same name is replaced).
  void RegisterCanvasTool(TCanvasTool tool);
  void UnregisterCanvasTool(const std::string& name);
  void Image1MouseMove(int X, int Y);
  void ShapeMouseMove(const TMyShape& shape, int X, int Y);
  void Image1Click(const TClickSender& sender = {});
  TPointerReadout Readout(int x, int z) const;
  // The figure following the pointer, taken again from the tools as they are now: a tool that
  // has just ended leaves none behind, without waiting for the pointer to move.
  void UpdateRubberBand();
  void ToolBMeasureClick();
  void Measure1Click() { ToolBMeasureClick(); }
  void ToolBGroupSelectClick();
  // The selection mark: Tag 1 and a pen three pixels wide.
  static void SetShapeSelected(TMyShape& s, bool selected);
  static void SetPortSelected(TEdgePort& p, bool selected);
  void SetCopyCutEnabled(bool enabled);
  bool PortToolArmed() const;
  // The commands that act on one shape take the last selected one in list order.
  TMyShape* LastSelectedShape() const;
  void DisarmPortTools();

  // Rectangle tool and placements: the conductor command arms the tool; a click then draws the
  // rectangle or places the pending shape or copied group in the current layer. A refusal
  // returns false (the click ends).
  void ToolBConductorClick();
  void AddConductor2Click() { ToolBConductorClick(); }
  // Escape or another tool: the rectangle tool lets go, its first corner and outline with it.
  void CancelRectangleTool();
  bool RectangleClick();
  bool PlacePendingShape();
  bool PlacePendingGroup();
  // True when every vertex of s lies in one shape of its level (on the outline counts).
  bool ShapeAlreadyAdded(const TMyShape& s) const;
  // Takes a shape out of the layout (hidden, its ports left in place); what the clipboard refers
  // to stays placeable.
  void RemoveFromLayout(const TMyShape* shape);

  // Selection and dragging. ControlAt finds the control under a panel point: a port marker,
  // else the topmost visible shape control, else the bare picture.
  TClickSender ControlAt(int panelX, int panelY) const;
  void OnClickDw(const TClickSender& sender, bool leftButton, bool shift, int X, int Y);
  TMyShape* DragSource = nullptr; // pressed in drag mode; the drag starts past the threshold
  void Image1DragOver(int X, int Y);
  void EndDrag(); // the release of the pointer
  void ToolBMoveShpClick();
  void DragMode1Click();
  enum class TDock { alTop, alBottom, alLeft, alRight };
  TDock ToolBarDock = TDock::alTop;
  void FormDragDrop(int X, int Y, int formWidth, int formHeight, int margin);
  void BringtoFront1Click();
  void SendToBack1Click();
  // Shapes from the bottom control to the top one.
  std::vector<TMyShape*> StackingOrder() const;

  // Keyboard: key codes as the platform's virtual keys, the modifier set as TShiftKeys bits.
  enum TShiftKeys : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
  void FormKeyDown(int key, unsigned shift);
  void Removeconductor1Click() { FormKeyDown(46, 0); }
  // Served by the mirror commands when they exist.
  std::function<void(TMyShape&)> Mirrorx, Mirrory;

  // Clipboard.
  void Copy1Click();
  void Cut1Click();
  void Paste1Click();

  void Highlightcontactshapes1Click();

  // Conductor commands.
  std::function<int(TDLGBoxDim&)> ShowShapeDialog; // the rectangle's dimension dialog
  void xdimension1Click();
  void Modifyconductor1Click() { xdimension1Click(); }
  void Addconductor1Click();
  void Mesh1Click();

  // Undo.
  int UndoDepth() const;
  void PushListeOggetti();
  void PopListeOggetti();
  void Undo1Click();
  void Redo1Click();
  void ResetListeOggetti();
  void PushEvent(TEEventType kind, const TMyShape* modiObj, int positionInList);

  // Box size and units.
  void ToolBSizeClick();
  bool RefImageVisible = false;

  // Project life: a loaded layout takes its tabs, one undo snapshot and a fresh canvas; a shape
  // about to be released leaves the selection, the clipboard and the undo records.
  void LayoutLoaded();
  // "N25DMode1" ticked and status panel 2 naming the mode, as Mode25D says.
  void ShowProjectMode();
  void ShapeRemoving(TMyShape* shape);

  // Project commands. New empties the editor for a new project and resets the windows that
  // belong to a project; a Reopen item (tag = index in UsedFilesList) opens a recent project
  // with its side files. Both go on from the save question only after No or a save that went
  // through; New returns whether it did. New reaches the windows around the project through
  // `services`.
  bool New1Click(TProjectServices& services = ProgramProjectServices());
  void VoceMenuOnClick(int tag);

  // The sense layer of the antenna calculation: two layers and two conductor levels on top of
  // the stack, the upper one covered by one resistive sheet (the sense conductor). Removing it
  // gives the stack back as it was before adding, when the stack was not reshaped meanwhile.
  void AddSenseLayerForAntennacalculation1Click();
  // New's end of the sense layer: removed as the command removes it; a stack too small to give
  // up its two top layers (a project that named the layer on five layers) only drops the flag.
  void DropSenseLayerForNewProject();
  bool LevelIsEmpty(int level) const;

  // Port tools (EdgePortTool ... InternalHPortTool): at most one armed; the next click on a shape
  // calls AddPort.
  void AddPort1Click();
  void ToolBAddPortClick();
  void ToolBAddViaPortClick();
  void ToolBAddInternalHPortClick();
  void ToolBAddInternalVPortClick();
  // Places a port on `s` for a click at (x, y) pixels from the shape's top-left corner, by the
  // armed tool; refuses with a message otherwise. True when a port was added.
  bool AddPort(TMyShape& s, int x, int y);
  // Removes port `index` and renumbers; no undo snapshot (the callers decide).
  void DeletePort(int index);
  // Keeps the ports of `s` on it: position, label, level, colour, visibility; removes the edge
  // ports that left their wall and the internal ports that left the shape.
  void RedrawPorts(TMyShape& s);
  // The port count changed: the charts' and the optimiser's port lists follow, and the
  // waveguide calibration is offered for exactly two ports. Ports given back by Undo or Redo
  // leave each chart what it shows unless a port it names is gone.
  void PortsChanged(int portCount);
  // The port pop-up menu; each acts on the selected port (the last one marked), none: nothing.
  int SelectedPortIndex() const;
  void EditPortproperties1Click();
  void Referenceplane1Click();
  void DeletePort1Click();
  // The port dialog's "Reference Plane": the de-embedding distance of the wall the dialog's
  // Horizontal and Orientation name, edited in the material dialog's reference-plane guise.
  std::function<int(TResistDlg1&)> ShowReferencePlaneDialog;
  void BreferenceClick(const TPortDialog& dlg);
  // The port dialog a double click on a port opens, modally: its modal result (1 OK, 2 Cancel,
  // 20 delete); without a window shown none opens.
  std::function<int(TPortDialog&, TEdgePort&)> ShowPortDialog;

  // The selected shape's material, mesh options and de-embedding planes, edited in the material
  // and mesh-options windows; without a window shown: Cancel.
  std::function<int(TResistDlg1&)> ShowMaterialDialog;
  std::function<int(TFmMeshOption&)> ShowMeshOptionsDialog;
  void Resistivity1Click();
  void MeshOptions1Click();
  void SpecifydeEmbeddingplane1Click();

  // "Test Mesh x": the x cells drawn over the canvas until the layout is drawn again (DrawShapes)
  // or the canvas clicked, and each port's cell indices listed in the message log.
  TMeshOverlay MeshOverlay;
  bool MeshOverlayShown = false;
  void Test1Click();
  // "Check Mesh (y)" and "Test Mesh z": the vertical or z cells drawn the same way.
  void TestMeshy1Click();
  void TestMeshz1Click();
  // The de-embedding standard of a side (0 left, 1 right, 2 top, 3 bottom) built and its cells
  // drawn over the canvas, their counts in the message log; "TestDBG" checks the top standard
  // against the structure's mesh, one error box per difference.
  void TestDembClick(int side);
  void Test21Click() { TestDembClick(0); }
  void TestDembRight1Click() { TestDembClick(1); }
  void TestDembTop1Click() { TestDembClick(2); }
  void TestDEembBot1Click() { TestDembClick(3); }
  void TestDBG1Click();

  // "Mesh Now" and the pop-ups' "Mesh Structure Now": the structure meshed at once.
  void MeshStructureNow1Click();
  // "Disable Mesh Warnin&gs": while ticked, edits keep the mesh warnings quiet.
  void DisableMeshWarnings1Click();
  // The substrate window's layer dialog for the level of the selected tab.
  void EditPropertiesofthecurrentlayer1Click();

  // Help topics asked for (the window opens them).
  std::function<void(int)> ShowHelp;
  // The program's own help pages by name (the tutorials, the reference entries): whether the
  // program carries one, and showing it.
  std::function<bool(const std::string& page)> HelpPageExists;
  std::function<void(const std::string& page)> ShowHelpPage;
  void HelpF11Click() {
    if (ShowHelp) ShowHelp(EditorHelpTopic);
  }

private:
  std::optional<TRubberBand> CurrentBand(const TPointerReadout& r) const;
  void PlainClick(const TClickSender& sender);
  void GroupSelection();
  void SetPortTools();
  void DropResultViews();
  void PlaceShape(TMyShape& s);
  void PlaceLines(TMyShape& s);
  void PlacePorts(TMyShape& s);
  void ArmPortTool(const char* button, const char* status);
  struct TSavedTop; // the layers and top wall the sense layer replaced
  std::shared_ptr<const TSavedTop> senseSaved_;
  void AddBoxPrisms();
  void AddWallPrisms();
  std::map<std::string, TControlState> controls_;
  std::vector<TCanvasTool> tools_; // in dispatch order
  // Shapes the clipboard refers to that left the layout (deleted, cut, undone, replaced).
  std::vector<std::unique_ptr<TMyShape>> clipKept_;
  std::map<const TMyShape*, long long> stackRank_; // controls moved to the front or back
  TRealPoint dragFrom_;                            // [m] the dragged shape's corner at the press
  long long frontRank_ = 1LL << 40, backRank_ = -1;
  long long StackRank(const TMyShape* s, long long listIndex) const;
  void MarkShapeEdit();
  void MarkLayoutChanged(); // a typed or drawn shape: modified, no results, result views off
  bool PlaceCopies(const std::vector<TMyShape*>& members, int groupLeft, int groupTop);
  void SingleKeyDown(int key, unsigned shift, TMyShape* S);
  void GroupKeyDown(int key, unsigned shift);
  void UpdateFromKeys(TMyShape& S, double x, double z, double w, double d);
  void DeleteShapeWithPorts(TMyShape& S);
  void ClosingStep();
  void PruneClipboard();
  bool created_ = false;
  bool portsRestored_ = false; // Undo or Redo is giving the port list back
};

extern TFmEditShape FmEditShape;

// The sense-layer command's caption: "Remove Sense Layer" while the layer is on.
std::string SenseLayerMenuCaption();

enum class TPortTool { Edge, Via, InternalH, InternalV };

// Whether side `side` (0 left, 1 right, 2 top, 3 bottom) of `s` lies on its wall of the box and
// has no port yet.
bool EdgeSideFree(const TMyShape& s, int side);
// Appends a new port of `tool`'s kind on conductor level `layer` to the editor's port list and
// gives it its slot of `s`: an edge port on `side` (which must be free), a via port at the shape's
// centre, an internal port on the line through (x, y) pixels from the shape's top-left corner.
// The stored results become stale and the windows that list ports learn the new count. False,
// with nothing changed, where the shape cannot take the port.
bool AttachPort(TMyShape& s, TPortTool tool, int layer, int side, int x, int y);

} // namespace quelmar
