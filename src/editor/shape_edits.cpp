#include "editor/shape_edits.h"

#include <algorithm>
#include <string>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/merge_shapes.h"
#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

bool InLayout(const TMyShape* shape) {
  return std::any_of(ListaOggetti.begin(), ListaOggetti.end(),
                     [shape](const auto& s) { return s.get() == shape; });
}

// The shape of `remembered` if it is still in the layout; otherwise the memory is cleared.
TMyShape* Remembered(const TMyShape*& remembered) {
  for (const auto& s : ListaOggetti)
    if (s.get() == remembered) return s.get();
  remembered = nullptr;
  return nullptr;
}

void EditedGeometry() {
  InvalidateResults();
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
}

void Mirror(TFmEditShape& e, TMyShape* s, bool inX) {
  if (e.RefusedWhileComputing()) return;
  if (s == nullptr || s->Shape() != TNewShapeType::stNPolygon) return;
  EditedGeometry();
  TRealPointArray pts = s->RPoints;
  // Reflection about the bounding box's centre line: x -> Dimx - x + 2 Posx.
  for (TRealPoint& p : pts) {
    if (inX)
      p.x = s->Dimx - p.x + 2 * s->Posx;
    else
      p.y = s->Dimz - p.y + 2 * s->Posy;
  }
  s->AssignRPoints(pts.data(), static_cast<int>(pts.size()), e.Canvas.Width / BoxDimX,
                   e.Canvas.Height / BoxDimZ);
  for (TExpPoint& t : s->SPoints)
    (inX ? t.x : t.y).clear();
  e.DrawShapes(true);
}

// A side of the joined expression: the text when there is one, else the value in display units.
std::string Side(const std::string& expression, double value) {
  return expression.empty() ? LengthText(value / LengthUnit) : expression;
}

void Align(TFmEditShape& e, TMyShape* selected, bool inX) {
  if (e.RefusedWhileComputing()) return;
  if (selected == nullptr || !InLayout(selected)) return;
  TMyShape* moving = Remembered(e.ShapeToBeAligned);
  if (moving == nullptr) {
    e.ShapeToBeAligned = selected;
    MessageDlg(AlignSecondStepText, mtInformation, {mbOK}, 0);
    return;
  }
  if (moving == selected) return;
  const TMyShape& ref = *selected;
  const bool nearSide =
      MessageDlg(inX ? AlignLeftQuestion : AlignTopQuestion, mtInformation, mbYesNo, 0) == mrYes;
  const double refPos = inX ? ref.Posx : ref.Posy;
  const double refDim = inX ? ref.Dimx : ref.Dimz;
  const std::string& refPosExp = inX ? ref.PosxExp : ref.PosyExp;
  const std::string& refDimExp = inX ? ref.DimxExp : ref.DimzExp;
  const double target = nearSide ? refPos : refPos + refDim;
  // The moved edge follows the reference's texts; a side without a text takes its value, so the
  // joined text is always a whole expression. Without any text the edge is a plain number.
  std::string targetExp = refPosExp;
  if (!nearSide)
    targetExp = refPosExp.empty() && refDimExp.empty()
                    ? std::string()
                    : Side(refPosExp, refPos) + "+" + Side(refDimExp, refDim);
  EditedGeometry();
  if (moving->Shape() == TNewShapeType::stNPolygon) {
    // A polygon keeps its outline and moves as a whole.
    moving->MoveToNewSpacePos(inX ? target : moving->Posx, inX ? moving->Posy : target);
  } else {
    (inX ? moving->Posx : moving->Posy) = target;
    moving->AssignItsRect();
  }
  (inX ? moving->PosxExp : moving->PosyExp) = targetExp;
  moving->BorderxL = moving->Posx;
  moving->BorderyT = moving->Posy;
  moving->BorderxR = moving->Posx + moving->Dimx;
  moving->BorderyB = moving->Posy + moving->Dimz;
  e.PushListeOggetti();
  e.DrawShapes(true);
  e.ShapeToBeAligned = nullptr;
}

} // namespace

void Mirrorx(TFmEditShape& e, TMyShape* shape) {
  Mirror(e, shape, true);
}

void Mirrory(TFmEditShape& e, TMyShape* shape) {
  Mirror(e, shape, false);
}

void MergePolygon1Click(TFmEditShape& e, TMyShape* selected) {
  if (e.RefusedWhileComputing()) return;
  if (selected == nullptr || !InLayout(selected)) return;
  TMyShape* first = Remembered(e.ShapeToBeMerged);
  if (first == nullptr) {
    e.ShapeToBeMerged = selected;
    MessageDlg(MergeSecondStepText, mtInformation, {mbOK}, 0);
    return;
  }
  if (first == selected) return;
  std::string message;
  if (MergeShapes(*first, *selected, message)) {
    first->UniformMesh = true;
    first->noShadowMesh = false;
    const auto it = std::find_if(ListaOggetti.begin(), ListaOggetti.end(),
                                 [selected](const auto& s) { return s.get() == selected; });
    e.ShapeRemoving(selected);
    ListaOggetti.erase(it);
    EditedGeometry();
    e.PushListeOggetti();
    e.DrawShapes(true);
  } else {
    MessageDlg(message, mtInformation, {mbOK}, 0);
  }
  e.ShapeToBeMerged = nullptr;
}

void AlignRectangleinxtootherrectangle1Click(TFmEditShape& e, TMyShape* selected) {
  Align(e, selected, true);
}

void AlignRectangleinztootherrectangle1Click(TFmEditShape& e, TMyShape* selected) {
  Align(e, selected, false);
}

} // namespace quelmar
