// The rectangle tool, the placing of a pending shape or copied group, the containment warning
// and the clipboard's own copies of shapes that left the layout.
#include <algorithm>
#include <cmath>

#include "editor/edit_shape_window.h"
#include "editor/rectangle_tool.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/project_state.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr const char* kVanishingRectangle = "Rectangle has vanishing size!";
constexpr const char* kSenseLayerRefusal = "Cannot add objects in the sense layer";
constexpr const char* kBuriedShape =
    "Please be careful when inserting an object completely into another object and in the same layer; "
    "If two items are completely overlapped, mesher may have problems";
constexpr const char* kConductiveLayer = "Remark: you have placed your shape in a highly conductive layer";
constexpr TColor clSilver = 0xC0C0C0;

bool InSenseLayer() {
  return SenseLayerOn && CurrentDLayer == NSubs - 2;
}

// The hatch of the current layer tab; the tabs' pictures show the same six in turn.
TBrushStyle CurrentLayerHatch() {
  static constexpr TBrushStyle hatches[6] = {TBrushStyle::bsBDiagonal, TBrushStyle::bsFDiagonal,
                                             TBrushStyle::bsDiagCross, TBrushStyle::bsHorizontal,
                                             TBrushStyle::bsVertical,  TBrushStyle::bsCross};
  const int entry = ((NSubs - CurrentDLayer - 2) % 6 + 6) % 6;
  return hatches[entry];
}

// The pixel handed to MoveToNewPos for a placement at picture pixel p. MoveToNewPos snaps down
// with Trunc, and a grid line's pixel is its position rounded, so a point on line k rounded down
// would land one cell early and a pasted group would lose its shape: with the grid the nearest
// line is taken and passed as the first pixel at or past it.
int PlacementPixel(int p, int size, int cells) {
  if (!FitInGrid) return p;
  const double cell = static_cast<double>(size) / cells;
  const long k = std::lround(p / cell);
  return static_cast<int>(std::ceil(k * cell - 1e-9));
}

void MarkPlacement() {
  MarkProjectModified(StaleResults);
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
}

// A copy of a pending shape, ready for the current layer.
std::unique_ptr<TMyShape> PlacementCopy(const TMyShape& source) {
  auto copy = std::make_unique<TMyShape>();
  copy->epsr = 0;
  copy->Material = -2;
  copy->SetActive(false);
  copy->Assign(source);
  copy->PortL = copy->PortR = copy->PortT = copy->PortB = -1;
  copy->ViaPort = copy->InternalPortV = copy->InternalPortH = -1;
  copy->DLayer = CurrentDLayer;
  copy->Pen().Color = clWhite;
  copy->Pen().Width = 1;
  copy->Brush().Color = copy->StdColor;
  copy->Brush().Style = CurrentLayerHatch();
  return copy;
}

} // namespace

void TFmEditShape::ToolBConductorClick() {
  if (RefusedWhileComputing()) return;
  if (RectangleTool) return CancelRectangleTool();
  // One pointer tool at a time: a port, measure or group-select tool still armed would take
  // the clicks meant for the rectangle, with its button still looking pressed.
  if (PortToolArmed()) DisarmPortTools();
  if (MeasureTool) ToolBMeasureClick();
  if (GroupSelectTool) ToolBGroupSelectClick();
  if (ZoomAreaTool) {
    ZoomAreaTool = ZoomAreaStarted = false;
    Control("ToolBZoomArea").Checked = false;
  }
  Control("ToolBConductor").Checked = RectangleTool = true;
  RectangleStarted = false;
  StatusPanel0 = RectangleToolHint;
  NotifyChanged();
}

void TFmEditShape::CancelRectangleTool() {
  if (!RectangleTool && !RectangleStarted) return;
  RectangleTool = RectangleStarted = false;
  Control("ToolBConductor").Checked = false;
  if (StatusPanel0 == RectangleToolHint) StatusPanel0.clear();
  RubberBand = CurrentBand(Readout(CursorX, CursorY));
  NotifyChanged();
}

bool TFmEditShape::ShapeAlreadyAdded(const TMyShape& s) const {
  for (const auto& p : ListaOggetti) {
    if (p->DLayer != s.DLayer || p.get() == &s || p->RPoints.empty()) continue;
    const bool inside = std::all_of(s.RPoints.begin(), s.RPoints.end(), [&](const TRealPoint& v) {
      return PointInPolygon(v.x, v.y, p->RPoints.data(), static_cast<int>(p->RPoints.size()));
    });
    if (inside && !s.RPoints.empty()) return true;
  }
  return false;
}

// Appends a new or placed shape: the containment warning, the list, the conductive-layer remark.
static void AppendShape(TFmEditShape& e, std::unique_ptr<TMyShape> s) {
  if (e.ShapeAlreadyAdded(*s)) MessageDlg(kBuriedShape, mtInformation, {mbOK}, 0);
  const int level = s->DLayer;
  ListaOggetti.push_back(std::move(s));
  if (level >= 1 && level <= MaxLayers && SigmaLayer[static_cast<std::size_t>(level)] > 100)
    LogAdd(kConductiveLayer);
  e.SortListaOggetti();
}

void TFmEditShape::MarkLayoutChanged() {
  MarkProjectModified(StaleAll);
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
  DropResultViews();
}

void RectangleDragReleased(TFmEditShape& e) {
  if (!e.RectangleTool || !e.RectangleStarted) return;
  if (e.CursorX < e.AnchorX) std::swap(e.CursorX, e.AnchorX);
  if (e.CursorY < e.AnchorY) std::swap(e.CursorY, e.AnchorY);
  e.Image1Click();
}

bool TFmEditShape::RectangleClick() {
  if (!RectangleStarted) {
    AnchorX = CursorX;
    AnchorY = CursorY;
    RectangleStarted = true;
    return true;
  }
  const auto disarm = [this](const char* text) {
    RectangleStarted = RectangleTool = false;
    Control("ToolBConductor").Checked = false;
    MessageDlg(text, mtInformation, {mbOK}, 0);
    return false;
  };
  if (CursorX == AnchorX || CursorY == AnchorY) return disarm(kVanishingRectangle);
  if (InSenseLayer()) return disarm(kSenseLayerRefusal);

  MarkLayoutChanged();
  RectangleStarted = RectangleTool = false;
  Control("ToolBConductor").Checked = false;

  const double W = Canvas.Width, H = Canvas.Height;
  double w = 0, d = 0, x = 0, z = 0;
  if (FitInGrid) {
    // Corners on grid lines: whole cells, rounded (the pointer already snapped down).
    w = RoundHalfEven((CursorX - AnchorX) / (W / GridX)) * BoxDimX / GridX;
    d = RoundHalfEven((CursorY - AnchorY) / (H / GridZ)) * BoxDimZ / GridZ;
  } else {
    w = (CursorX - AnchorX) / W * BoxDimX;
    d = (CursorY - AnchorY) / H * BoxDimZ;
  }
  // Dragged to the left or upwards: nothing, but the layout already counts as changed.
  if (w <= 0 || d <= 0) return true;
  if (FitInGrid) {
    x = RoundHalfEven(AnchorX / (W / GridX)) * BoxDimX / GridX;
    z = RoundHalfEven(AnchorY / (H / GridZ)) * BoxDimZ / GridZ;
  } else {
    x = AnchorX / W * BoxDimX;
    z = AnchorY / H * BoxDimZ;
  }
  if (z + d > BoxDimZ) d = BoxDimZ - z;
  if (x + w > BoxDimX) w = BoxDimX - x;
  RubberBand.reset();
  if (IsEqualRel(d, 0) || IsEqualRel(w, 0) || d < 0 || w < 0) return false;

  auto s = std::make_unique<TMyShape>();
  const int level = CurrentDLayer;
  const std::size_t li = static_cast<std::size_t>(std::clamp(level, 0, MaxLayers));
  s->epsr = EpsLayer[li].Re;
  s->epsrExp.clear();
  s->Material = -2;
  s->SetActive(false);
  s->Top = AnchorY;
  s->Height = CursorY - AnchorY;
  s->Left = AnchorX;
  s->Width = CursorX - AnchorX;
  s->SetShape(TNewShapeType::stNRectangle);
  s->Brush().Color = clSilver;
  s->Pen().Color = clWhite;
  s->Brush().Style = CurrentLayerHatch();
  s->Posx = s->BorderxL = x;
  s->Posy = s->BorderyT = z;
  s->Dimx = w;
  s->BorderxR = x + w;
  s->Dimz = d;
  s->BorderyB = z + d;
  s->DrawBorderx = s->DrawBorderz = 1;
  // Default cell: the free-space wavelength at the top frequency over the cells per wavelength
  // and the largest permittivity (not its square root), in display units.
  const double c = SpeedOfLight /
                   (FMaxGHz * 1e9 * CellsPerWavelength * MaxLayerPermittivity(EpsLayer, NSubs) * LengthUnit);
  FmMeshOption.Ex = FmMeshOption.Ez = FloatToStr(c);
  s->FracLambdax = EvaluateExpression(FmMeshOption.Ex) * LengthUnit;
  s->FracLambdaz = EvaluateExpression(FmMeshOption.Ez) * LengthUnit;
  s->BorderRatiox = EvaluateExpression(FmMeshOption.Erx);
  s->BorderRatioz = EvaluateExpression(FmMeshOption.Erz);
  s->Resistivity = s->gm = s->tau = s->tand = 0;
  s->ResistivityExp.clear();
  s->gmExp.clear();
  s->tauExp.clear();
  s->tandExp.clear();
  s->SetctrlPlane(0);
  s->ctrlLayer = 1;
  s->SetHorizChan(false);
  s->scaleFact = 1.0;
  s->scaleResistivity = 0;
  s->ForceSkinEffect = NfyLayer[li] == 1 ? 1 : 0;
  s->PortL = s->PortR = s->PortT = s->PortB = s->ViaPort = s->InternalPortV = s->InternalPortH = -1;
  s->DLayer = level;
  s->AssignItsRect();
  s->Visible = true;
  AppendShape(*this, std::move(s));
  PushListeOggetti();
  DrawShapes(true);
  return true;
}

bool TFmEditShape::PlaceCopies(const std::vector<TMyShape*>& members, int groupLeft, int groupTop) {
  if (InSenseLayer()) { // the placement stays pending: another layer may take it
    MessageDlg(kSenseLayerRefusal, mtInformation, {mbOK}, 0);
    return false;
  }
  MarkPlacement();
  for (const TMyShape* m : members) {
    auto copy = PlacementCopy(*m);
    RubberBand.reset();
    // Members keep their offsets inside the group; the group's corner goes to the cursor.
    copy->MoveToNewPos(PlacementPixel(copy->Left - groupLeft + CursorX - Canvas.Left, Canvas.Width, GridX),
                       PlacementPixel(copy->Top - groupTop + CursorY - Canvas.Top, Canvas.Height, GridZ),
                       Image1);
    if (copy->Shape() == TNewShapeType::stNRectangle) copy->AssignItsRect();
    copy->Visible = true;
    AppendShape(*this, std::move(copy));
  }
  PushListeOggetti();
  DrawShapes(true);
  return true;
}

bool TFmEditShape::PlacePendingShape() {
  if (ClipboardShape &&
      !PlaceCopies({ClipboardShape}, ClipboardShape->Left - Canvas.Left, ClipboardShape->Top - Canvas.Top))
    return false;
  pastingCond = false; // placed, or nothing left to copy
  return true;
}

bool TFmEditShape::PlacePendingGroup() {
  const std::vector<TMyShape*> members = BufGroupOfShapes.ListofShapes();
  if (!PlaceCopies(members, BufGroupOfShapes.Left, BufGroupOfShapes.Top)) return false;
  PastingGroup = false;
  return true;
}

// ---- What the clipboard refers to outlives the layout ----

void TFmEditShape::PruneClipboard() {
  const auto& group = BufGroupOfShapes.ListofShapes();
  std::erase_if(clipKept_, [&](const std::unique_ptr<TMyShape>& k) {
    return k.get() != ClipboardShape && std::find(group.begin(), group.end(), k.get()) == group.end();
  });
}

void TFmEditShape::RemoveFromLayout(const TMyShape* shape) {
  const auto it = std::find_if(ListaOggetti.begin(), ListaOggetti.end(),
                               [&](const std::unique_ptr<TMyShape>& s) { return s.get() == shape; });
  if (it == ListaOggetti.end()) return;
  (*it)->Visible = false;
  std::unique_ptr<TMyShape> owned = std::move(*it);
  ListaOggetti.erase(it);
  ShapeRemoving(owned.get());
}

} // namespace quelmar
