/*
 * Turns clicked points or a typed vertex list into a polygon shape in ListaOggetti, and edits the
 * vertices of an existing one. ToolBPolygonClick is the switch: it closes a polygon in progress,
 * or asks how the vertices will be given and starts mouse or dialog mode. Mouse mode lives in the
 * editor's PolygonByMouse and ListaPunti between commands, and ClosePolygon builds the shape from
 * them. Dialog mode and EditPolygonDimensions instead loop on the shared DlgPolygon until it
 * returns something other than Apply. New shapes pass through NewPolygonShape, vertex assignment,
 * SetPolygonCells and AddToLayout, in that order.
 */
#include "editor/polygon_tool.h"

#include <algorithm>
#include <memory>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_window.h"
#include "editor/shape_tools.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "project/project_state.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::string AddPolygonalCond1Caption = AddPolygonalCaption;

namespace {

constexpr const char* kPolygonItems[] = {"ClosePolygonESC1", "ClosePolygonESC2", "DeleteLastPointDEL1",
                                         "DeleteLastPoint1"};

void EnablePolygonItems(TFmEditShape& e, bool on) {
  for (const char* n : kPolygonItems)
    e.Control(n).Enabled = on;
}

// A new general polygon (no vertices yet) with the polygon defaults.
std::unique_ptr<TMyShape> NewPolygonShape() {
  auto s = NewConductorShape();
  s->Brush().Color = clPolygonSilver;
  s->DrawBorderx = FmPreferences.CbBorderxPolygon;
  s->DrawBorderz = FmPreferences.CbBorderzPolygon;
  s->UniformMesh = FmPreferences.CbuniformPolygon;
  s->BorderRatiox = EvaluateExpression(FmMeshOption.Erx);
  s->BorderRatioz = EvaluateExpression(FmMeshOption.Erz);
  s->numCellx = RoundHalfEven(s->BorderRatiox);
  s->numCellz = RoundHalfEven(s->BorderRatioz);
  return s;
}

// The target cells, after the vertices are known (a slanted edge needs cells of half its step).
void SetPolygonCells(TMyShape& s) {
  // Needs the vertices assigned first, because Optdx and Optdy cap the result. The default is
  // written to the mesh options as text and read back, so the shape gets the value which that text
  // evaluates to. The options are in display units, the FracLambda fields in metres.
  const double c = DefaultPolygonCell();
  FmMeshOption.Ex = FmMeshOption.Ez = ShortestText(c);
  const double cx = EvaluateExpression(FmMeshOption.Ex), cz = EvaluateExpression(FmMeshOption.Ez);
  s.FracLambdax = std::min(cx * LengthUnit, s.Optdx / 2);
  s.FracLambdaz = std::min(cz * LengthUnit, s.Optdy / 2);
}

// Whether the dialog's vertices and their texts are the polygon's own (a vertex without a text
// has an empty one).
bool SameVertices(const TMyShape& s, const TRealPointArray& points, const TExpPointArray& texts) {
  // RPoints may be shorter than numPoints() says, so both sizes are checked before indexing.
  // Coordinates are compared exactly: the smallest change counts as an edit.
  if (static_cast<std::size_t>(s.numPoints()) != points.size() || s.RPoints.size() < points.size())
    return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TExpPoint own = i < s.SPoints.size() ? s.SPoints[i] : TExpPoint{};
    const TExpPoint typed = i < texts.size() ? texts[i] : TExpPoint{};
    if (s.RPoints[i].x != points[i].x || s.RPoints[i].y != points[i].y || own.x != typed.x ||
        own.y != typed.y)
      return false;
  }
  return true;
}

// Results of the old layout no longer describe it.
void DropResults(TFmEditShape& e) {
  MarkProjectModified(StaleAll);
  e.Control("N3DGraph1").Enabled = false;
  e.Control("ToolBCurrents").Enabled = false;
  e.Control("ToolBDeEmb").Enabled = false;
  e.Control("DeembeddingLineparameters1").Enabled = false;
}

// Takes ownership, so a caller that still needs the shape must keep a raw pointer from before the
// call. The containment test runs while the list does not yet hold the shape. Its message only
// informs; the shape is added either way. Sorting may move the new entry away from the end of the
// list.
void AddToLayout(TFmEditShape& e, std::unique_ptr<TMyShape> s) {
  if (ShapeInsideLayoutShape(*s)) MessageDlg(ContainedShapeWarning, mtInformation, {mbOK}, 0);
  ListaOggetti.push_back(std::move(s));
  if (SigmaLayer[static_cast<std::size_t>(CurrentDLayer)] > 100) LogAdd(HighlyConductiveRemark);
  e.SortListaOggetti();
}

void MakeRectangleIfAxisParallel(TMyShape& s) {
  if (!IsRectanglePolygon(s.RPoints.data(), static_cast<int>(s.RPoints.size()))) return;
  s.SetShape(TNewShapeType::stNRectangle);
  s.AssignItsRect();
}

// Leaves mouse mode first, whatever the clicks amount to; with two points or fewer nothing is
// built and only the mode and the points are cleared.
void ClosePolygon(TFmEditShape& e) {
  EnablePolygonItems(e, false);
  AddPolygonalCond1Caption = AddPolygonalCaption;
  e.PolygonByMouse = false;
  e.Control("ToolBPolygon").Checked = false;
  e.Panel1Resize();
  std::vector<TPoint> pts = e.ListaPunti;
  if (pts.size() > 2) {
    MarkProjectModified(StaleResults);
    auto s = NewPolygonShape();
    // Clicks A, B, C, A give the three vertices A, B, C. Clicks A, B, A shrink to two points,
    // which the collinearity test below then rejects.
    if (IsEqualRel(pts.back().X, pts.front().X) && IsEqualRel(pts.back().Y, pts.front().Y)) pts.pop_back();
    const int W = e.Canvas.Width, H = e.Canvas.Height;
    // The two quotients are the picture's scale in pixels per metre: 800 pixels across a box of
    // 0.02 m give 40000.
    s->AssignIPoints(pts.data(), static_cast<int>(pts.size()), W / BoxDimX, H / BoxDimZ, GridX, GridZ, W, H,
                     BoxDimX, BoxDimZ);
    SetPolygonCells(*s);
    s->SetFittingRect();
    s->BorderxL = s->Posx;
    MakeRectangleIfAxisParallel(*s);
    // Clicks on one line enclose nothing: no shape, no message.
    if (!AllPointsCollinear(s->RPoints.data(), static_cast<int>(s->RPoints.size()))) {
      s->Visible = true;
      AddToLayout(e, std::move(s));
      e.PushListeOggetti();
      DropResults(e);
    }
  }
  if (ProjectModified() && !DisableMeshWarnings1Checked) MeshWarningShown = false;
  e.DrawShapes(true);
  e.ListaPunti.clear();
  e.UpdateRubberBand(); // the line to the pointer goes with the polygon's last vertex
}

// The first OK or Apply creates the shape, later ones re-shape that same object. Cancel after an
// Apply keeps the polygon as last applied.
void PolygonDialogMode(TFmEditShape& e) {
  TDlgPolygon& d = DlgPolygon;
  d.Reset();
  d.CbMetric = DLGBoxDim.CbMetric;
  d.ComboBox1Items = DLGBoxDim.ComboBox1Items;
  d.ComboBox1ItemIndex = DLGBoxDim.ComboBox1ItemIndex;
  d.ComboWhereItems.clear();
  for (int i = 1; i <= NSubs - 3; ++i)
    d.ComboWhereItems.push_back(std::to_string(i));
  d.ComboWhereIndex = e.TabControl1TabIndex;
  // Preset so that the loop is entered and the dialog shown at least once.
  d.ModalResult = mrApply;
  TMyShape* created = nullptr;
  const int W = e.Canvas.Width, H = e.Canvas.Height;
  while (d.ModalResult == mrApply) {
    d.Execute();
    if (d.ModalResult != mrOk && d.ModalResult != mrApply) break;
    DropResults(e);
    if (created == nullptr) {
      auto s = NewPolygonShape();
      // The extent is rounded to whole pixels and turned back into metres: Left 100 on an 800
      // pixel picture of a 0.02 m box gives Posx 0.0025.
      const TPixelRect r = d.FittingRect(W, H);
      s->Posx = s->BorderxL = r.Left * BoxDimX / W;
      s->Posy = s->BorderyT = r.Top * BoxDimZ / H;
      s->Dimx = (r.Right - r.Left) * BoxDimX / W;
      s->Dimz = (r.Bottom - r.Top) * BoxDimZ / H;
      s->BorderxR = s->Posx + s->Dimx;
      s->BorderyB = s->Posy + s->Dimz;
      s->AssignRPoints(d.punti.data(), d.Count(), W / BoxDimX, H / BoxDimZ);
      SetPolygonCells(*s);
      s->SetFittingRect();
      s->Visible = true;
      // The raw pointer must be taken before the move. It stays valid for the later rounds because
      // the list owns the object through a pointer, and sorting moves only the pointers.
      created = s.get();
      AddToLayout(e, std::move(s));
      e.Panel1Resize();
      // From here on the dialog can highlight the shown vertex on the shape itself.
      d.RefShape = created;
      e.PushListeOggetti();
    } else {
      created->AssignRPoints(d.punti.data(), d.Count(), W / BoxDimX, H / BoxDimZ);
      created->SetFittingRect();
      e.Panel1Resize();
    }
    e.DrawShapes(true);
  }
  // Left until the dialog is done, so that each further Apply still re-shapes a general polygon.
  if (created != nullptr) MakeRectangleIfAxisParallel(*created);
  DLGBoxDim.ComboBox1ItemIndex = d.ComboBox1ItemIndex;
  e.Control("ToolBPolygon").Checked = false;
  e.NotifyChanged();
}

} // namespace

// Loads the shape's vertices, texts and layer into the dialog and writes them back on each
// accepted result. The shape is changed in place, and it stays a polygon even if the new outline
// is a rectangle.
void EditPolygonDimensions(TFmEditShape& e, TMyShape& S) {
  TDlgPolygon& d = DlgPolygon;
  d.Reset();
  d.ComboWhereItems.clear();
  for (int i = 1; i <= NSubs - 3; ++i)
    d.ComboWhereItems.push_back(std::to_string(i));
  // Entries count layers in the opposite direction to DLayer: with NSubs 6, DLayer 4 is entry 0
  // (shown as 1) and DLayer 2 is entry 2 (shown as 3). The same formula converts back below.
  d.ComboWhereIndex = NSubs - S.DLayer - 2;
  d.CbMetric = DLGBoxDim.CbMetric;
  d.ComboBox1Items = DLGBoxDim.ComboBox1Items;
  d.ComboBox1ItemIndex = DLGBoxDim.ComboBox1ItemIndex;
  const auto n = static_cast<std::size_t>(std::max(S.numPoints(), 0));
  d.punti.assign(S.RPoints.begin(), S.RPoints.begin() + std::min(n, S.RPoints.size()));
  d.PuntiExp.assign(S.SPoints.begin(), S.SPoints.begin() + std::min(n, S.SPoints.size()));
  // Adds empty texts where the shape has fewer than vertices, since the dialog indexes both arrays
  // with one number.
  d.PuntiExp.resize(d.punti.size());
  d.CNumPointItems.clear();
  for (std::size_t i = 1; i <= d.punti.size(); ++i)
    d.CNumPointItems.push_back(std::to_string(i));
  d.CNumPointIndex = 0;
  d.RefShape = &S;
  // Taken before any change: a shape that starts in the sense layer may stay there, while others
  // are refused entry 0 below.
  const bool sense = SenseLayerOn && S.DLayer == NSubs - 2;
  const int W = e.Canvas.Width, H = e.Canvas.Height;
  d.ModalResult = mrApply;
  while (d.ModalResult == mrApply || d.ModalResult == mrRoundDim) {
    d.CNumPointChange();
    d.Execute();
    if (d.ModalResult != mrOk && d.ModalResult != mrApply && d.ModalResult != mrRoundDim) break;
    // Must be compared before AssignRPoints overwrites the shape's own vertices.
    const bool moved = !SameVertices(S, d.punti, d.PuntiExp);
    S.AssignRPoints(d.punti.data(), d.Count(), W / BoxDimX, H / BoxDimZ);
    S.SPoints = d.PuntiExp;
    const int layer = S.DLayer;
    const int entry = d.ComboWhereIndex;
    // A refused move leaves only the layer as it was; the new vertices have already been applied.
    if (SenseLayerOn && !sense && entry == 0)
      MessageDlg(NoMoveIntoSenseText, mtInformation, {mbOK}, 0);
    else if (entry >= 0)
      S.DLayer = NSubs - entry - 2;
    // OK without an edit keeps the results.
    if (moved || S.DLayer != layer) DropResults(e);
    S.SetFittingRect();
    S.Visible = true;
    e.Panel1Resize();
    e.DrawShapes(true);
  }
  DLGBoxDim.ComboBox1ItemIndex = d.ComboBox1ItemIndex;
}

// With 10 GHz, 20 cells per wavelength, permittivity 4 and millimetres as the unit, this is about
// 3e8 / 8e8 = 0.375 mm.
double DefaultPolygonCell() {
  // Free-space wavelength over the cells per wavelength, scaled by the largest permittivity
  // (not its square root: the cell is kept deliberately fine in dense substrates).
  return SpeedOfLight /
         (FMaxGHz * 1e9 * CellsPerWavelength * MaxLayerPermittivity(EpsLayer, NSubs) * LengthUnit);
}

void ToolBPolygonClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  // Comes before the sense layer check, so a polygon in progress can be closed whichever layer is
  // current.
  if (e.PolygonByMouse) return ClosePolygon(e);
  if (SenseLayerOn && CurrentDLayer == NSubs - 2) {
    MessageDlg(SenseLayerRefusalText, mtInformation, {mbOK}, 0);
    return;
  }
  e.CancelRectangleTool();
  e.Control("ToolBPolygon").Checked = true;
  // Only an explicit No opens the dialog; another answer starts mouse mode. Dialog mode releases
  // the tool button itself when it ends.
  if (MessageDlg(PolygonByMouseQuestion, mtInformation, mbYesNo, 0) == mrNo) return PolygonDialogMode(e);
  EnablePolygonItems(e, true);
  AddPolygonalCond1Caption = ClosePolygonCaption;
  e.PolygonByMouse = true;
  e.ListaPunti.clear();
  e.NotifyChanged();
}

void DeleteLastPointDEL1Click(TFmEditShape& e) {
  if (!e.PolygonByMouse || e.ListaPunti.empty()) return;
  e.ListaPunti.pop_back();
  // PolygonByMouse is still set here, so the tool command takes its closing branch, and with no
  // points left it adds no shape.
  if (e.ListaPunti.empty()) return ToolBPolygonClick(e);
  // The anchor goes back to the vertex that is now last, so the pointer's offset is measured from
  // there.
  e.AnchorX = e.ListaPunti.back().X;
  e.AnchorY = e.ListaPunti.back().Y;
  e.NotifyChanged();
}

} // namespace quelmar
