/*
 * Turns mouse moves and clicks on the canvas into tool actions, selections, status text and a
 * single rubber band. Tools are records in tools_, sorted by Order, whose callbacks keep their
 * state in the editor. A move snaps the pointer and stores it in CursorX and CursorY; a click
 * brings no coordinates and works at that stored place. Image1Click serves the armed tools, falls
 * back to PlainClick when no exclusive one took the click, and ends with GroupSelection.
 * RegisterBuiltInCanvasTools has to run before the built-in tools can answer.
 */
#include "editor/pointer_tools.h"

#include <algorithm>
#include <cmath>

#include "editor/edit_shape_window.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::string Unit() {
  return DLGBoxDim.UnitName();
}

std::string DimStatus(const TPointerReadout& r) {
  return " Dimx= " + LengthText(r.dx) + " " + Unit() + " Dimz= " + LengthText(r.dz) + " " + Unit();
}

// A focus rectangle of a pending figure's pixel size with its top-left corner at the cursor.
TRubberBand PendingBand(const TFmEditShape& e, const TPointerReadout& r, int width, int height) {
  return {TRubberBand::TKind::Rectangle,
          e.CursorX,
          e.CursorY,
          e.CursorX + width,
          e.CursorY + height,
          DimStatus(r)};
}

// The length is taken from the readout in display units, not from pixels, so it holds even when
// the two axes are drawn at different scales: dx = 3 and dz = 4 give 5.
TRubberBand AnchorLine(const TFmEditShape& e, const std::string& label, const TPointerReadout& r) {
  return {TRubberBand::TKind::Line,
          e.AnchorX,
          e.AnchorY,
          e.CursorX,
          e.CursorY,
          " " + label + "= " + LengthText(std::sqrt(r.dx * r.dx + r.dz * r.dz)) + " " + Unit()};
}

} // namespace

const std::vector<std::string>& SelectionControls() {
  static const std::vector<std::string> names{"Copy1",
                                              "Cut1",
                                              "Paste1",
                                              "Paste2",
                                              "PasteCTRLV1",
                                              "Removeconductor1",
                                              "Modifyconductor1",
                                              "ResistivityMaterialspecif1",
                                              "Highlightcontactshapes2",
                                              "Mirrorx2",
                                              "Mirrory2",
                                              "MeshOptions2",
                                              "Measure1",
                                              "Selectgroup1",
                                              "Selectagroup1",
                                              "xdimension1",
                                              "BringtoFront1",
                                              "SendToBack1",
                                              "MergePolygon1",
                                              "Resistivity1",
                                              "DragMode1",
                                              "SpecifydeEmbeddingplane1",
                                              "SpecifydeEmbeddingplane2",
                                              "AlignRectangleinxtootherrectangle1",
                                              "AlignRectangleinztootherrectangle1"};
  return names;
}

std::string PositionStatus(double x, double z) {
  return "x= " + LengthText(x) + " " + Unit() + " z= " + LengthText(z) + " " + Unit();
}

std::string DimensionsStatus(double w, double d) {
  return " [Dimensions " + LengthText(w) + " " + LengthText(d) + "]";
}

// Cuts the pointer back to the grid line at or before it, in canvas pixels: with size 320 and 32
// cells a cell is 10 pixels, so 47 gives 40. If cells do not span whole pixels, the line is
// rounded: size 100 puts 10 on the third line, 9.375, thus 9. The cell count must not be 0.
int SnapToGrid(int p, int size, int cells) {
  // Cutting back would leave the far edge almost out of reach, so the last pixels before it snap
  // forward: at size 320, 316 gives 320 while 315 gives 310.
  if (size - p < 5) return size;
  const double cell = static_cast<double>(size) / cells;
  return RoundHalfEven(std::trunc(p / cell) * size / cells);
}

// The callbacks capture nothing and get the editor passed in, so a record holds no state of its
// own. Calling this again replaces the records, since RegisterCanvasTool keeps one per name.
void RegisterBuiltInCanvasTools(TFmEditShape& editor) {
  using Band = std::optional<TRubberBand>;
  TCanvasTool measure;
  measure.Name = "Measure";
  measure.Order = ToolOrder::Measure;
  measure.Armed = [](const TFmEditShape& e) { return e.MeasureTool; };
  measure.Click = [](TFmEditShape& e, const TClickSender&) {
    if (!e.MeasureStarted) {
      e.AnchorX = e.CursorX;
      e.AnchorY = e.CursorY;
      e.MeasureStarted = true;
    } else {
      // The last distance stays in the status bar.
      e.MeasureStarted = false;
      e.MeasureTool = false;
      e.Control("ToolBMeasure").Checked = false;
    }
    // True lets the click go on to the tools behind this one. As the tool is not exclusive,
    // PlainClick may still run and clear the selection.
    return true;
  };
  measure.HoldsPointer = [](const TFmEditShape& e) { return e.MeasureTool; };
  measure.BandOrder = 4;
  measure.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.MeasureStarted) return std::nullopt;
    return AnchorLine(e, "Distance", r);
  };
  editor.RegisterCanvasTool(std::move(measure));

  // The vertices of a polygon drawn by mouse; closing it builds the shape elsewhere.
  TCanvasTool vertices;
  vertices.Name = "PolygonVertices";
  vertices.Order = ToolOrder::PolygonVertices;
  vertices.Armed = [](const TFmEditShape& e) { return e.PolygonByMouse; };
  vertices.Click = [](TFmEditShape& e, const TClickSender&) {
    // Vertices are kept as canvas pixels. The anchor follows the newest one, so the line and its
    // Length describe the edge being drawn.
    e.ListaPunti.push_back({e.CursorX, e.CursorY});
    e.AnchorX = e.CursorX;
    e.AnchorY = e.CursorY;
    return true;
  };
  vertices.HoldsPointer = [](const TFmEditShape& e) { return e.PolygonByMouse; };
  vertices.BandOrder = 5;
  vertices.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.PolygonByMouse || e.ListaPunti.empty()) return std::nullopt;
    return AnchorLine(e, "Length", r);
  };
  editor.RegisterCanvasTool(std::move(vertices));

  TCanvasTool zoom;
  zoom.Name = "ZoomArea";
  zoom.Order = ToolOrder::ZoomArea;
  zoom.Armed = [](const TFmEditShape& e) { return e.ZoomAreaTool; };
  zoom.Click = [](TFmEditShape& e, const TClickSender&) {
    e.ZoomAreaClick(e.CursorX, e.CursorY);
    return true;
  };
  zoom.BandOrder = 1;
  zoom.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.ZoomAreaStarted) return std::nullopt;
    return TRubberBand{
        TRubberBand::TKind::Rectangle, e.AnchorX, e.AnchorY, e.CursorX, e.CursorY, DimStatus(r)};
  };
  editor.RegisterCanvasTool(std::move(zoom));

  // Group selection is the click's fixed last step; only its rectangle joins the tools here.
  TCanvasTool group;
  group.Name = "GroupSelectBand";
  group.BandOrder = 1;
  group.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.GroupSelectStarted) return std::nullopt;
    return TRubberBand{
        TRubberBand::TKind::Rectangle, e.AnchorX, e.AnchorY, e.CursorX, e.CursorY, DimStatus(r)};
  };
  editor.RegisterCanvasTool(std::move(group));

  TCanvasTool rectangle;
  rectangle.Name = "Rectangle";
  rectangle.Order = ToolOrder::Rectangle;
  // Only the first armed exclusive tool in Order serves a click, and PlainClick is then left out.
  rectangle.Exclusive = true;
  rectangle.Armed = [](const TFmEditShape& e) { return e.RectangleTool; };
  rectangle.Click = [](TFmEditShape& e, const TClickSender&) { return e.RectangleClick(); };
  rectangle.HoldsPointer = [](const TFmEditShape& e) { return e.RectangleStarted; };
  rectangle.BandOrder = 1;
  rectangle.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.RectangleStarted) return std::nullopt;
    return TRubberBand{
        TRubberBand::TKind::Rectangle, e.AnchorX, e.AnchorY, e.CursorX, e.CursorY, DimStatus(r)};
  };
  editor.RegisterCanvasTool(std::move(rectangle));

  TCanvasTool shape;
  shape.Name = "PendingShape";
  shape.Order = ToolOrder::PendingShape;
  shape.Exclusive = true;
  shape.Armed = [](const TFmEditShape& e) { return e.pastingCond; };
  shape.Click = [](TFmEditShape& e, const TClickSender&) { return e.PlacePendingShape(); };
  shape.HoldsPointer = [](const TFmEditShape& e) { return e.pastingCond; };
  shape.BandOrder = 2;
  shape.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.pastingCond || !e.ClipboardShape) return std::nullopt;
    return PendingBand(e, r, e.ClipboardShape->Width, e.ClipboardShape->Height);
  };
  editor.RegisterCanvasTool(std::move(shape));

  TCanvasTool groupCopy;
  groupCopy.Name = "PendingGroup";
  groupCopy.Order = ToolOrder::PendingGroup;
  groupCopy.Exclusive = true;
  groupCopy.Armed = [](const TFmEditShape& e) { return e.PastingGroup; };
  groupCopy.Click = [](TFmEditShape& e, const TClickSender&) { return e.PlacePendingGroup(); };
  groupCopy.HoldsPointer = [](const TFmEditShape& e) { return e.PastingGroup; };
  groupCopy.BandOrder = 3;
  groupCopy.Band = [](const TFmEditShape& e, const TPointerReadout& r) -> Band {
    if (!e.PastingGroup) return std::nullopt;
    return PendingBand(e, r, e.BufGroupOfShapes.Width, e.BufGroupOfShapes.Height);
  };
  editor.RegisterCanvasTool(std::move(groupCopy));
}

// ---- The editor's side: registration, tracking and the click ----

void TFmEditShape::RegisterCanvasTool(TCanvasTool tool) {
  // An older tool of the same name goes first, so names stay unique. A tool's Click should not
  // register or remove tools, because Image1Click is looping over tools_ at that moment.
  UnregisterCanvasTool(tool.Name);
  // Finds the place behind all tools of equal Order, so equals keep the sequence in which they
  // were registered: among orders 10, 20, 20, 30 a new 20 goes before the 30.
  const auto after = std::upper_bound(tools_.begin(), tools_.end(), tool.Order,
                                      [](int order, const TCanvasTool& t) { return order < t.Order; });
  tools_.insert(after, std::move(tool));
}

void TFmEditShape::UnregisterCanvasTool(const std::string& name) {
  std::erase_if(tools_, [&](const TCanvasTool& t) { return t.Name == name; });
}

TPointerReadout TFmEditShape::Readout(int x, int z) const {
  const double W = Canvas.Width, H = Canvas.Height;
  TPointerReadout r;
  if (FitInGrid) {
    // Whole grid cells: the snapped pointer always lies on a grid line.
    const double cellW = W / GridX, cellH = H / GridZ;
    const double ux = BoxDimX / (GridX * LengthUnit), uz = BoxDimZ / (GridZ * LengthUnit);
    // Rounding to whole cells takes out the pixel rounding of SnapToGrid. With 100 pixels and 32
    // cells, the third line lies at pixel 9; 9 / 3.125 = 2.88 rounds to 3, so exactly three cells
    // are shown.
    r.x = RoundHalfEven(x / cellW) * ux;
    r.z = RoundHalfEven(z / cellH) * uz;
    r.dx = RoundHalfEven((x - AnchorX) / cellW) * ux;
    r.dz = RoundHalfEven((z - AnchorY) / cellH) * uz;
  } else {
    r.x = x / W * BoxDimX / LengthUnit;
    r.z = z / H * BoxDimZ / LengthUnit;
    r.dx = (x - AnchorX) / W * BoxDimX / LengthUnit;
    r.dz = (z - AnchorY) / H * BoxDimZ / LengthUnit;
  }
  return r;
}

// The lowest BandOrder wins, and on a tie the tool earlier in tools_. A tool that could not win is
// not even asked; if no tool has a band the result is empty.
std::optional<TRubberBand> TFmEditShape::CurrentBand(const TPointerReadout& r) const {
  std::optional<TRubberBand> best;
  int bestOrder = 0;
  for (const TCanvasTool& t : tools_) {
    if (!t.Band || (best && t.BandOrder >= bestOrder)) continue;
    if (auto band = t.Band(*this, r)) {
      best = std::move(band);
      bestOrder = t.BandOrder;
    }
  }
  return best;
}

void TFmEditShape::UpdateRubberBand() {
  RubberBand = CurrentBand(Readout(CursorX, CursorY));
  NotifyChanged();
}

void TFmEditShape::Image1MouseMove(int X, int Y) {
  PrevCursorX = CursorX;
  PrevCursorY = CursorY;
  int x = X, y = Y;
  if (FitInGrid) {
    x = SnapToGrid(X, Canvas.Width, GridX);
    y = SnapToGrid(Y, Canvas.Height, GridZ);
  }
  // Moving within one grid cell redraws nothing.
  if (x == PrevCursorX && y == PrevCursorY) return;
  const TPointerReadout r = Readout(x, y);
  StatusPanel0 = PositionStatus(r.x, r.z);
  // The bands read CursorX and CursorY from the editor, so both must be stored before CurrentBand
  // is called.
  CursorX = x;
  CursorY = y;
  RubberBand = CurrentBand(r);
  if (RubberBand) StatusPanel0 += RubberBand->Status;
  if (PointerMoved) PointerMoved();
}

// The event counts from the shape's corner, so the shape's offset from the canvas is added: X = 5
// in a shape at Left 120 on a canvas at Left 20 gives 105.
void TFmEditShape::ShapeMouseMove(const TMyShape& shape, int X, int Y) {
  Image1MouseMove(X + shape.Left - Canvas.Left, Y + shape.Top - Canvas.Top);
}

// Tag = 1 is the selection mark that the key commands and LastSelectedShape read; the pen width
// only shows it. Both have to change together.
void TFmEditShape::SetShapeSelected(TMyShape& s, bool selected) {
  s.Tag = selected ? 1 : 0;
  s.Pen().Width = selected ? 3 : 1;
}

void TFmEditShape::SetPortSelected(TEdgePort& p, bool selected) {
  p.Tag = selected ? 1 : 0;
  p.Pen.Width = selected ? 3 : 1;
}

void TFmEditShape::SetCopyCutEnabled(bool enabled) {
  for (const char* n : {"Copy1", "Cut1", "ToolBCopy", "ToolBCut"})
    Control(n).Enabled = enabled;
}

// Last means last in ListaOggetti, not the one clicked last; the result is null when nothing is
// selected.
TMyShape* TFmEditShape::LastSelectedShape() const {
  TMyShape* last = nullptr;
  for (const auto& s : ListaOggetti)
    if (s->Tag == 1) last = s.get();
  return last;
}

bool TFmEditShape::PortToolArmed() const {
  return EdgePortTool || ViaPortTool || InternalVPortTool || InternalHPortTool;
}

void TFmEditShape::DisarmPortTools() {
  EdgePortTool = ViaPortTool = InternalVPortTool = InternalHPortTool = false;
  for (const char* n : {"ToolBAddPort", "ToolBAddViaPort", "ToolBAddInternalVPort", "ToolBAddInternalHPort"})
    Control(n).Checked = false;
}

// Clears what the click did not hit: a click on a shape keeps the shape selection, one on a port
// keeps the ports, and one on the bare canvas clears both.
void TFmEditShape::PlainClick(const TClickSender& sender) {
  if (!sender.IsShape()) {
    GroupOfShapes.ListofShapes().clear();
    for (auto& s : ListaOggetti)
      SetShapeSelected(*s, false);
    SetCopyCutEnabled(false);
    DrawShapes(false);
    if (Mesh1Checked) MeshLayout();
    if (PortToolArmed()) DisarmPortTools();
  }
  if (!sender.IsPort())
    for (auto& p : ListaPorte)
      if (p->Tag == 1) SetPortSelected(*p, false);
}

// Two clicks make a selection: the first, if no tool holds the pointer, sets the anchor and
// returns; the second closes the rectangle, disarms the tool and marks the shapes inside.
void TFmEditShape::GroupSelection() {
  bool held = GroupSelectStarted;
  for (const TCanvasTool& t : tools_)
    held = held || (t.HoldsPointer && t.HoldsPointer(*this));
  if (!held && GroupSelectTool) {
    AnchorX = CursorX;
    AnchorY = CursorY;
    GroupSelectStarted = true;
    return;
  }
  if (!GroupSelectStarted) return;
  GroupSelectStarted = GroupSelectTool = false;
  Control("Selectgroup1").Enabled = Control("Selectagroup1").Enabled = true;
  Control("ToolBGroupSelect").Checked = false;
  auto& group = GroupOfShapes.ListofShapes();
  group.clear();
  // Only shapes wholly inside the rectangle; one dragged right to left or upwards takes none.
  for (auto& ps : ListaOggetti) {
    TMyShape& s = *ps;
    const int left = s.Left - Canvas.Left, top = s.Top - Canvas.Top;
    const bool inside =
        left >= AnchorX && top >= AnchorY && left + s.Width <= CursorX && top + s.Height <= CursorY;
    if (!inside || (s.DLayer != CurrentDLayer && !ShowAlllayers1Checked)) continue;
    SetShapeSelected(s, true);
    group.push_back(&s);
  }
  if (!group.empty()) SetCopyCutEnabled(true);
}

void TFmEditShape::Image1Click(const TClickSender& sender) {
  bool goOn = true;
  // While a simulation runs, tools and plain selection rest, but GroupSelection is still reached,
  // since goOn stays true.
  if (!SimulationRunning()) {
    bool exclusiveServed = false;
    for (const TCanvasTool& t : tools_) {
      // Callbacks are optional, so their presence is tested before the call. Armed is asked at the
      // tool's own turn, so an earlier Click can still arm or disarm it.
      if (!t.Click || !t.Armed || (t.Exclusive && exclusiveServed) || !t.Armed(*this)) continue;
      exclusiveServed = exclusiveServed || t.Exclusive;
      if (!t.Click(*this, sender)) {
        // A Click that returns false ends the whole click: later tools, PlainClick, the refresh
        // and GroupSelection are skipped, and only the band is renewed.
        goOn = false;
        break;
      }
    }
    if (goOn && !exclusiveServed) PlainClick(sender);
    if (goOn && CanvasNeedsRefresh) {
      Panel1Resize();
      CanvasNeedsRefresh = false;
    }
  }
  if (goOn) GroupSelection();
  RubberBand = CurrentBand(Readout(CursorX, CursorY));
  NotifyChanged();
}

void TFmEditShape::ToolBMeasureClick() {
  if (!MeasureTool) CancelRectangleTool();
  Control("ToolBMeasure").Checked = !MeasureTool;
  MeasureTool = Control("ToolBMeasure").Checked;
  // Without this the line would stay on screen, because its band depends on MeasureStarted alone.
  if (!MeasureTool) MeasureStarted = false;
  RubberBand = CurrentBand(Readout(CursorX, CursorY));
  NotifyChanged();
}

void TFmEditShape::ToolBGroupSelectClick() {
  GroupSelectTool = !GroupSelectTool;
  if (GroupSelectTool) CancelRectangleTool();
  Control("ToolBGroupSelect").Checked = GroupSelectTool;
  // The two menu commands are off while the tool is armed; GroupSelection turns them on again when
  // the rectangle closes.
  Control("Selectgroup1").Enabled = Control("Selectagroup1").Enabled = !GroupSelectTool;
  NotifyChanged();
}

} // namespace quelmar
