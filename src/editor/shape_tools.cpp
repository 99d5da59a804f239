/*
 * Turns the fields of a modal dialog into a new conductor polygon and puts it in the layout or on
 * the clipboard. A handler fills its dialog with starting texts, runs it, converts the length
 * expressions to metres, and packs vertices, optional vertex expressions and mesh defaults into a
 * TToolShapeSpec. NewToolShape builds a hidden shape from that, and PlaceToolShape takes ownership
 * of it. Four of the five tools share the global FmCircleDLG, so a handler has to set it up again
 * before Execute. pasteTemplate outlives the handlers because the editor's clipboard is given only
 * a plain pointer.
 */
#include "editor/shape_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "editor/box_dimensions_window.h"
#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/shape_generators.h"
#include "editor/slanting_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "project/project_format.h"
#include "project/project_services.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Assigning a new template deletes the previous one, so a pointer from ToolTemplateShape lasts
// only until the next paste-mode placement.
std::unique_ptr<TMyShape> pasteTemplate; // the clipboard's shape while it is in no layout

bool NamesVariable(const std::string& text) {
  return ProgramProjectServices().IncludesVariables(text);
}

// Expressions are in the display unit: the text 5 with a LengthUnit of 0.001 gives 0.005 m.
double Length(const TEditField& f) {
  return EvaluateExpression(f.Text) * LengthUnit;
}

// The axis picture stays up while a tool's dialog is open and goes on every way out.
struct RefImageShown {
  explicit RefImageShown(TFmEditShape& e) : e_(e) {
    e_.RefImageVisible = true;
    e_.NotifyChanged();
  }
  // The handlers create this object after the busy check, so a refused command never shows the
  // picture. The destructor also runs when a text fails to evaluate and throws.
  ~RefImageShown() {
    e_.RefImageVisible = false;
    e_.NotifyChanged();
  }
  TFmEditShape& e_;
};

void Refuse(const char* text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

// The texts, unless one would not fit a vertex expression (then none, with a remark).
TExpPointArray FittingTexts(TExpPointArray texts) {
  if (!KeepVertexTextsThatFit(texts)) LogAdd(VertexTextsDroppedRemark);
  return texts;
}

// Panels and labels are set both ways, on or off, because the dialog still holds what the previous
// tool left in it. The division count, centre and angles are up to the caller.
void PrepareCircleDialog(TFmCircleDLG& d, const char* caption, int helpContext, bool strip, bool spiral,
                         bool angles) {
  d.HelpContext = helpContext;
  d.Caption = caption;
  d.LabUnit = d.LabUnit1 = d.LabUnit2 = DLGBoxDim.UnitName();
  d.LabRadius = strip ? "Internal Radius" : "Radius";
  d.PanelSpiralVisible = spiral;
  d.PanStripVisible = strip;
  d.GAngleVisible = angles;
  d.ERadius.SetText(GridCellText());
  if (strip) d.Ewidth.SetText(GridCellText());
}

} // namespace

std::unique_ptr<TMyShape> NewConductorShape() {
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  s->DLayer = CurrentDLayer;
  s->epsr = EpsLayer[static_cast<std::size_t>(CurrentDLayer)].Re;
  s->Material = -2;
  s->Resistivity = s->tand = s->gm = s->tau = 0;
  s->scaleFact = 1;
  s->scaleResistivity = 0;
  s->ForceSkinEffect = NfyLayer[static_cast<std::size_t>(CurrentDLayer)] == 1;
  s->Pen().Color = clWhite;
  s->Brush().Style = LayerHatch(NSubs, CurrentDLayer);
  s->Visible = false;
  return s;
}

// spec.Width divides here, which is why the strip and slanting tools refuse sizes that are not
// positive before calling. With a box 0.1 m wide and a width of 0.005 m, the count is 2 * 0.1 /
// 0.005 = 40 cells and FracLambda is 0.00125 m.
std::unique_ptr<TMyShape> NewToolShape(const TFmEditShape& e, const TToolShapeSpec& spec) {
  // A template is no edit yet: the results go when a shape is placed.
  auto s = NewConductorShape();
  s->BorderRatiox = EvaluateExpression(FmMeshOption.Erx);
  s->BorderRatioz = EvaluateExpression(FmMeshOption.Erz);
  s->DrawBorderx = spec.DrawBorderx;
  s->DrawBorderz = spec.DrawBorderz;
  s->UniformMesh = spec.UniformMesh;
  // The z count is taken from the box's x size as well: the tools' cells are square.
  s->numCellx = s->numCellz = RoundHalfEven(2 * BoxDimX / spec.Width);
  s->FracLambdax = s->FracLambdaz = spec.Width / 4;
  s->Brush().Color = spec.BrushColor;
  // The last two arguments are canvas units per metre on each axis: 500 across a 0.05 m box gives
  // 10000.
  s->AssignRPoints(spec.Points.data(), static_cast<int>(spec.Points.size()), e.Canvas.Width / BoxDimX,
                   e.Canvas.Height / BoxDimZ);
  // Expressions are taken only when there is one per vertex. The empty list FittingTexts returns
  // after a drop therefore leaves the shape with plain values.
  if (spec.Texts.size() == spec.Points.size()) s->SPoints = spec.Texts;
  s->SetFittingRect();
  // Stored last, so the tool's own edge stands whatever the calls above have set.
  s->BorderxL = spec.BorderxL;
  return s;
}

// All vertices must lie in the same other shape; being spread over two neighbours does not count.
// Only vertices are tested, not the edges between them. The shape skips itself by address, so the
// answer is the same before and after it joins the layout.
bool ShapeInsideLayoutShape(const TMyShape& shape) {
  for (const auto& other : ListaOggetti) {
    if (other.get() == &shape || other->DLayer != shape.DLayer || other->RPoints.empty()) continue;
    const auto inside = [&](const TRealPoint& p) {
      return PointInPolygon(p.x, p.y, other->RPoints.data(), static_cast<int>(other->RPoints.size()));
    };
    if (std::all_of(shape.RPoints.begin(), shape.RPoints.end(), inside)) return true;
  }
  return false;
}

const TMyShape* ToolTemplateShape() {
  return pasteTemplate.get();
}

// The raw pointer is taken first because `shape` is moved from in both branches. The object itself
// stays where it is on the heap, so ClipboardShape remains valid under its new owner,
// pasteTemplate or ListaOggetti.
void PlaceToolShape(TFmEditShape& e, std::unique_ptr<TMyShape> shape, bool direct) {
  TMyShape* s = shape.get();
  e.CancelRectangleTool();
  e.ClipboardShape = s;
  e.PushListeOggetti(); // taken before the shape is in the layout: one Undo removes it
  if (!direct) {
    // ClipboardShape already names the new shape at this point, so deleting the old template here
    // does not leave the clipboard pointing at it. The template stays hidden.
    pasteTemplate = std::move(shape);
    e.pastingCond = true;
    e.NotifyChanged();
    return;
  }
  e.SortListaOggetti();
  s->Visible = true;
  if (ShapeInsideLayoutShape(*s)) MessageDlg(ContainedShapeWarning, mtInformation, {mbOK}, 0);
  ListaOggetti.push_back(std::move(shape));
  e.SortListaOggetti();
  // This second snapshot holds the layout with the new shape, so it has to follow the insertion
  // and the sort.
  e.PushListeOggetti();
  MarkProjectModified(StaleResults | StaleFileVersion | StaleAsymptotic);
  e.DrawShapes(true);
  if (SigmaLayer[static_cast<std::size_t>(CurrentDLayer)] > 100) LogAdd(HighlyConductiveRemark);
}

void ToolBAddCircleClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  RefImageShown shown(e);
  TFmCircleDLG& d = FmCircleDLG;
  PrepareCircleDialog(d, "Circle", 3100, false, false, false);
  d.Ediv.SetText("8");
  d.SetSetCenter(false);
  if (d.Execute() != mrOk) return;
  const int n = StrToInt(d.Ediv.Text);
  const double R = Length(d.ERadius), cx = Length(d.Ex), cz = Length(d.Ez);
  TToolShapeSpec spec;
  spec.Points = CircleVertices(cx, cz, R, n);
  // Expressions are worth keeping only if a field depends on a variable; for plain numbers the
  // computed vertices say the same.
  if (NamesVariable(d.ERadius.Text) || NamesVariable(d.Ex.Text) || NamesVariable(d.Ez.Text))
    spec.Texts = FittingTexts(CircleVertexTexts(d.Ex.Text, d.Ez.Text, d.ERadius.Text, n));
  spec.DrawBorderx = FmPreferences.CbBorderxCircle;
  spec.DrawBorderz = FmPreferences.CbBorderzCircle;
  spec.UniformMesh = FmPreferences.CbUniformCircles;
  spec.BorderxL = cx - R;
  spec.Width = R; // replaced below: the circle takes its cells from the mesh options
  auto s = NewToolShape(e, spec);
  // The circle replaces the width-based cells of NewToolShape with the rounded mesh-option ratios.
  // The cell size below uses integer division: n = 8 gives R / 2, n = 20 gives R / 5, and n = 11
  // still gives R / 2.
  const double ratio = EvaluateExpression(FmMeshOption.Erx), ratioZ = EvaluateExpression(FmMeshOption.Erz);
  s->numCellx = RoundHalfEven(ratio);
  s->numCellz = RoundHalfEven(ratioZ);
  // A cell of about a quarter of the arc between neighbouring vertices, never coarser than R / 2.
  s->FracLambdax = s->FracLambdaz = R / std::max(n / 4, 2);
  PlaceToolShape(e, std::move(s), d.CBSetCenter1);
}

void ToolBAddSpiralClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  RefImageShown shown(e);
  TFmCircleDLG& d = FmCircleDLG;
  PrepareCircleDialog(d, "Circular Spiral", 3510, true, true, false);
  d.Ediv.SetText("20");
  // Must follow PrepareCircleDialog, which fills Ewidth: the gap between turns starts out equal to
  // the strip width.
  d.ESpacing.SetText(d.Ewidth.Text);
  d.SetSetCenter(true);
  // The suggested centre is the middle of the grid in display units: with 20 divisions, 10 cells
  // from the origin.
  d.Ex.SetText(LengthText((GridX / 2) * BoxDimX / (GridX * LengthUnit)));
  d.Ez.SetText(LengthText((GridZ / 2) * BoxDimZ / (GridZ * LengthUnit)));
  if (d.Execute() != mrOk) return;
  const double T = EvaluateExpression(d.ETurns.Text);
  const int divisions = StrToInt(d.Ediv.Text);
  const double R = Length(d.ERadius), w = Length(d.Ewidth), s = Length(d.ESpacing);
  const double cx = Length(d.Ex), cz = Length(d.Ez);
  // The strip's width sets the cell count and the pitch; a spiral needs two vertices per edge.
  if (!(w > 0)) return Refuse(StripWidthInvalidText);
  if (!(s >= 0)) return Refuse(SpacingInvalidText);
  if (!std::isfinite(T) || SpiralEdgeVertexCount(T, divisions) < 2) return Refuse(TurnsInvalidText);
  TToolShapeSpec spec;
  // No Texts are set for the spiral, so its vertices stay plain numbers even when a field names a
  // variable.
  spec.Points = SpiralVertices(cx, cz, R, w, s, T, divisions);
  spec.DrawBorderx = FmPreferences.CbBorderxSpiral;
  spec.DrawBorderz = FmPreferences.CbBorderzSpiral;
  spec.UniformMesh = true;
  // The left edge is taken at a whole number of turns: T = 2.6 gives K = 3 and an angle of 6 pi.
  const int K = RoundHalfEven(T);
  spec.BorderxL = cx - SpiralCoordinate(R, 2 * std::numbers::pi * K, w, s, true, false);
  spec.Width = w;
  PlaceToolShape(e, NewToolShape(e, spec), d.CBSetCenter1);
}

void ToolBRingClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  RefImageShown shown(e);
  TFmCircleDLG& d = FmCircleDLG;
  PrepareCircleDialog(d, "Ring", 3520, true, false, false);
  d.Ediv.SetText("8");
  d.SetSetCenter(false);
  if (d.Execute() != mrOk) return;
  const int divisions = StrToInt(d.Ediv.Text);
  const double R = Length(d.ERadius), w = Length(d.Ewidth), cx = Length(d.Ex), cz = Length(d.Ez);
  // A strip of no width (or a negative one) would make a ring of crossed or coinciding outlines,
  // and its cell count comes from the width: refused, as the spiral's and the curve's are.
  if (!(w > 0)) return Refuse(StripWidthInvalidText);
  TToolShapeSpec spec;
  spec.Points = RingVertices(cx, cz, R, w, divisions);
  if (NamesVariable(d.ERadius.Text) || NamesVariable(d.Ex.Text) || NamesVariable(d.Ez.Text) ||
      NamesVariable(d.Ewidth.Text))
    spec.Texts =
        FittingTexts(RingVertexTexts(d.Ex.Text, d.Ez.Text, d.ERadius.Text, d.Ewidth.Text, divisions));
  spec.BrushColor = clRingGreen;
  spec.DrawBorderx = FmPreferences.CbBorderxRing;
  spec.DrawBorderz = FmPreferences.CbBorderzRing;
  spec.UniformMesh = FmPreferences.CBUniformRing;
  // The outer radius is the internal radius plus the strip: cx = 0.05, R = 0.01 and w = 0.002 put
  // the edge at 0.038 m.
  spec.BorderxL = cx - (R + w);
  spec.Width = w;
  PlaceToolShape(e, NewToolShape(e, spec), d.CBSetCenter1);
}

void ToolBCurveClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  RefImageShown shown(e);
  TFmCircleDLG& d = FmCircleDLG;
  // Hides the angle group on each way out, including a throw. It is destroyed before `shown`, so
  // the group is already hidden when the editor is notified.
  struct AngleGroupHidden {
    ~AngleGroupHidden() { FmCircleDLG.GAngleVisible = false; }
  } hideAngles;
  PrepareCircleDialog(d, "Curve", 3530, true, false, true);
  d.EangStart.SetText("0");
  d.EAngStop.SetText("90");
  d.Ediv.SetText("3");
  d.SetSetCenter(false);
  if (d.Execute() != mrOk) return;
  const int divisions = StrToInt(d.Ediv.Text);
  const double R = Length(d.ERadius), w = Length(d.Ewidth), cx = Length(d.Ex), cz = Length(d.Ez);
  // Angles are not lengths, so no LengthUnit is applied, and they are passed on without conversion
  // to radians.
  const double phi1 = EvaluateExpression(d.EangStart.Text), phi2 = EvaluateExpression(d.EAngStop.Text);
  if (IsEqualAbs(-phi1, -phi2)) return Refuse(AnglesMustDifferText);
  if (!(w > 0)) return Refuse(StripWidthInvalidText);
  TToolShapeSpec spec;
  spec.Points = CurveVertices(cx, cz, R, w, phi1, phi2, divisions);
  // The angle fields are not asked for variables because CurveVertexTexts receives the angles as
  // numbers; the expressions can follow the centre, radius and width only.
  if (NamesVariable(d.Ex.Text) || NamesVariable(d.Ez.Text) || NamesVariable(d.Ewidth.Text) ||
      NamesVariable(d.ERadius.Text))
    spec.Texts = FittingTexts(
        CurveVertexTexts(d.Ex.Text, d.Ez.Text, d.ERadius.Text, d.Ewidth.Text, phi1, phi2, divisions));
  spec.DrawBorderx = FmPreferences.CbBorderxRing; // the curve shares the ring's defaults
  spec.DrawBorderz = FmPreferences.CbBorderzRing;
  spec.UniformMesh = FmPreferences.CBUniformRing;
  // The edge is that of the full ring with these radii, whatever the two angles are.
  spec.BorderxL = cx - (R + w);
  spec.Width = w;
  PlaceToolShape(e, NewToolShape(e, spec), d.CBSetCenter1);
}

void ToolBSlantingClick(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  RefImageShown shown(e);
  TFmSlantingDialog& d = FmSlantingDialog;
  d.HelpContext = 3600;
  d.Labunit1 = d.Labunit2 = d.Labunit3 = d.LabUnit4 = DLGBoxDim.UnitName();
  // One grid cell in display units: a 0.05 m box with 50 divisions and a unit of 0.001 gives 1.
  // The line starts five cells by one, anchored eight cells along each axis. EAngle is not
  // refilled and keeps its last text.
  const double cellX = BoxDimX / (GridX * LengthUnit), cellZ = BoxDimZ / (GridZ * LengthUnit);
  d.EDx.SetText(LengthText(5 * cellX));
  d.EDz.SetText(LengthText(cellZ));
  d.Epx.SetText(LengthText(8 * cellX));
  d.Epz.SetText(LengthText(8 * cellZ));
  if (d.Execute() != mrOk) return;
  const double px = Length(d.Epx), pz = Length(d.Epz), dx = Length(d.EDx), dz = Length(d.EDz);
  const double a = EvaluateExpression(d.EAngle.Text) * std::numbers::pi / 180;
  if (!(dx > 0) || !(dz > 0)) return Refuse(SlantingSizeInvalidText);
  TToolShapeSpec spec;
  spec.Points = SlantingVertices(px, pz, dx, dz, a);
  // The angle counts here, unlike in the curve tool, because its text goes into the vertex
  // expressions.
  if (NamesVariable(d.Epx.Text) || NamesVariable(d.Epz.Text) || NamesVariable(d.EDx.Text) ||
      NamesVariable(d.EDz.Text) || NamesVariable(d.EAngle.Text))
    spec.Texts =
        FittingTexts(SlantingVertexTexts(d.Epx.Text, d.Epz.Text, d.EDx.Text, d.EDz.Text, d.EAngle.Text));
  spec.DrawBorderx = FmPreferences.CbBorderxRectangle;
  spec.DrawBorderz = FmPreferences.CbBorderzRectangle;
  spec.UniformMesh = FmPreferences.CbUniformRectangle;
  spec.BorderxL = px;
  // The narrower side sets the cells, so a 5 mm by 1 mm line is meshed for 1 mm. Both sides were
  // checked above, so this is positive.
  spec.Width = std::min(dx, dz);
  // This dialog offers no choice of placement, so the line always goes straight into the layout.
  PlaceToolShape(e, NewToolShape(e, spec), true);
}

} // namespace quelmar
