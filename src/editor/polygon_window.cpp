/*
 * Holds a polygon's vertices while the user edits them, with one vertex at a time in the Ex and Ez
 * fields. The vertices in punti and their texts in PuntiExp share one index, so each operation
 * that adds or removes a vertex changes both and then renumbers the list. A typed coordinate
 * reaches the vertex only through CoordinateExit, when the field is left or the dialog is
 * accepted. The buttons leave their verdict in ModalResult, and the caller that ran Execute
 * applies the vertices to the shape.
 */
#include "editor/polygon_window.h"

#include <algorithm>
#include <cmath>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/project_services.h"
#include "solver_settings/expression.h"

namespace quelmar {

// One instance serves both adding and editing, so callers start with Reset and then fill in their
// own vertices, lists and RefShape.
TDlgPolygon DlgPolygon;

namespace {

std::string VertexText(double value, const std::string& expression) {
  return expression.empty() ? LengthText(value / LengthUnit) : expression;
}

} // namespace

int TDlgPolygon::Execute() {
  ModalResult = 0;
  ModalResult = ShowModal ? ShowModal(*this) : mrCancel;
  return ModalResult;
}

// Three equal vertices lie on one line, so OK and Apply are refused until the user has moved some.
// RefShape is cleared so that highlighting cannot reach the shape of an earlier session.
void TDlgPolygon::Reset() {
  punti.assign(3, TRealPoint{});
  PuntiExp.assign(3, TExpPoint{});
  Renumber();
  CNumPointIndex = 0;
  Ex.SetText("0");
  Ez.SetText("0");
  RefShape = nullptr;
}

void TDlgPolygon::Renumber() {
  CNumPointItems.clear();
  for (int i = 1; i <= Count(); ++i)
    CNumPointItems.push_back(std::to_string(i));
}

bool TDlgPolygon::Closes(int result) {
  // A typed coordinate still in its field counts, as if the field had been left.
  if (Ex.Modified) ExExit();
  if (Ez.Modified) EzExit();
  if (AllPointsCollinear(punti.data(), Count())) {
    MessageDlg(PolygonDegenerateText, mtError, {mbOK}, 0);
    return false;
  }
  // Apply keeps the highlight because the caller shows the dialog again.
  if (result != mrApply && RefShape != nullptr) RefShape->SetHighlightVertex(false);
  ModalResult = result;
  return true;
}

bool TDlgPolygon::OKBtnClick() {
  return Closes(mrOk);
}

bool TDlgPolygon::ApplyButtonClick() {
  return Closes(mrApply);
}

void TDlgPolygon::CancelBtnClick() {
  if (RefShape != nullptr) RefShape->SetHighlightVertex(false);
  ModalResult = mrCancel;
}

void TDlgPolygon::CNumPointChange() {
  if (CNumPointIndex < 0 || CNumPointIndex >= Count()) return;
  const auto k = static_cast<std::size_t>(CNumPointIndex);
  Ex.SetText(VertexText(punti[k].x, PuntiExp[k].x));
  Ez.SetText(VertexText(punti[k].y, PuntiExp[k].y));
  if (RefShape != nullptr) {
    RefShape->SetHighlightVertex(true);
    RefShape->SetHVertexIndex(CNumPointIndex);
  }
}

void TDlgPolygon::CoordinateExit(TEditField& field, bool isX) {
  // Leaving a field the user did not type in keeps the vertex: its text shows 8 digits of it.
  if (!field.Modified) return;
  // Cleared before evaluating, so a text that fails is reported once and not again when the dialog
  // closes. The vertex then keeps its old value.
  field.Modified = false;
  if (CNumPointIndex < 0 || CNumPointIndex >= Count()) return;
  const auto k = static_cast<std::size_t>(CNumPointIndex);
  double v = 0;
  try {
    v = EvaluateExpression(field.Text) * LengthUnit;
  } catch (const std::exception& error) {
    MessageDlg(std::string("Wrong format ") + error.what(), mtError, {mbOK}, 0);
    return;
  }
  // Only a text with variables is kept as an expression; plain arithmetic is reduced to its number
  // and the stored text emptied.
  const bool named = ProgramProjectServices().IncludesVariables(field.Text);
  std::string& expression = isX ? PuntiExp[k].x : PuntiExp[k].y;
  expression = named ? ExpPointText(field.Text) : std::string();
  // Vertices stay inside the box.
  const double limit = isX ? BoxDimX : BoxDimZ;
  (isX ? punti[k].x : punti[k].y) = std::min(std::max(v, 0.0), limit);
}

void TDlgPolygon::ExExit() {
  CoordinateExit(Ex, true);
}

void TDlgPolygon::EzExit() {
  CoordinateExit(Ez, false);
}

// The new vertex is last in the list, so in the outline it lies between the former last vertex and
// the first.
void TDlgPolygon::BAddClick() {
  punti.push_back({});
  PuntiExp.push_back({});
  Renumber();
  CNumPointIndex = Count() - 1;
  Ex.SetText("0");
  Ez.SetText("0");
}

void TDlgPolygon::BDeleteClick() {
  if (Count() < 4) {
    MessageDlg(PolygonDeletePointText, mtError, {mbOK}, 0);
    return;
  }
  if (CNumPointIndex >= 0 && CNumPointIndex < Count()) {
    punti.erase(punti.begin() + CNumPointIndex);
    PuntiExp.erase(PuntiExp.begin() + CNumPointIndex);
  }
  Renumber();
  SelectVertex(0);
}

void TDlgPolygon::BRoundClick() {
  for (int i = 0; i < Count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Works in display units, so 1.6 mm becomes 2 mm. A coordinate with an expression is skipped,
    // as rounding would part the number from its text.
    if (PuntiExp[k].x.empty()) punti[k].x = LengthUnit * RoundHalfEven(punti[k].x / LengthUnit);
    if (PuntiExp[k].y.empty()) punti[k].y = LengthUnit * RoundHalfEven(punti[k].y / LengthUnit);
  }
  CNumPointChange();
}

void TDlgPolygon::BDisplaceClick() {
  const double dx = EvaluateExpression(Disx.Text), dz = EvaluateExpression(Disz.Text);
  for (int i = 0; i < Count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    punti[k].x = LengthUnit * (punti[k].x / LengthUnit + dx);
    punti[k].y = LengthUnit * (punti[k].y / LengthUnit + dz);
    // The texts are dropped because they would still give the position before the shift.
    PuntiExp[k] = {};
  }
  CNumPointChange();
}

void TDlgPolygon::BEraseClick() {
  if (Count() < 4) {
    MessageDlg(PolygonDeletePointsText, mtError, {mbOK}, 0);
    return;
  }
  const double d = EvaluateExpression(EDelx.Text) * LengthUnit;
  int i = 0;
  // The closing edge (last to first) is not tested.
  while (i <= Count() - 2) {
    const auto k = static_cast<std::size_t>(i);
    // After a deletion i stays, so the next vertex is measured from the same survivor: x = 0, 1,
    // 2, 5 with d = 1.5 leaves 0, 2, 5. The comparison is strict, so a distance of 0 deletes
    // nothing.
    if (std::hypot(punti[k + 1].x - punti[k].x, punti[k + 1].y - punti[k].y) < d) {
      punti.erase(punti.begin() + i + 1);
      PuntiExp.erase(PuntiExp.begin() + i + 1);
    } else {
      ++i;
    }
  }
  Renumber();
  SelectVertex(0);
  // Too few vertices are left for a polygon, so the dialog ends as cancelled and the reduced list
  // is not applied.
  if (Count() < 3) {
    MessageDlg(PolygonDeletePointsText, mtError, {mbOK}, 0);
    CancelBtnClick();
  }
}

void TDlgPolygon::BDeleteCollinearClick() {
  // Delete one collinear vertex at a time, keeping the texts of the survivors beside them.
  for (int i = 1; i < Count();) {
    if (IsCollinearVertex(i, punti.data(), Count())) {
      punti.erase(punti.begin() + i);
      PuntiExp.erase(PuntiExp.begin() + i);
      // Removing a vertex gives its neighbours new neighbours, so the test starts over. Vertex 0
      // is not tested and always remains.
      i = 1;
    } else {
      ++i;
    }
  }
  Renumber();
  CNumPointIndex = 0;
  if (Count() > 0) {
    Ex.SetText(LengthText(punti[0].x / LengthUnit));
    Ez.SetText(LengthText(punti[0].y / LengthUnit));
  }
}

void TDlgPolygon::CbMetricClick() {
  ComboBox1Items = LengthUnitNames(CbMetric);
  ComboBox1ItemIndex = 0;
  ComboBox1Change();
}

void TDlgPolygon::ComboBox1Change() {
  // Must be read before DLGBoxDim switches the unit: 5 in millimetres is held as 0.005 m and shown
  // as 0.5 once the unit is centimetres. The vertices are in metres and need no change.
  const double x = EvaluateExpression(Ex.Text) * LengthUnit, z = EvaluateExpression(Ez.Text) * LengthUnit;
  DLGBoxDim.CbMetric = CbMetric;
  DLGBoxDim.ComboBox1Items = LengthUnitNames(CbMetric);
  DLGBoxDim.ComboBox1ItemIndex = ComboBox1ItemIndex;
  DLGBoxDim.ComboBox1Change();
  Ex.SetText(FloatToStrF(x / LengthUnit, FloatFormat::Fixed, 8, 5));
  Ez.SetText(FloatToStrF(z / LengthUnit, FloatFormat::Fixed, 8, 5));
}

// On an 800 pixel wide picture of a 0.02 m box, x from 0.0025 to 0.01 gives Left 100 and Right
// 400.
TPixelRect TDlgPolygon::FittingRect(int width, int height) const {
  if (punti.empty()) return {};
  double minX = punti[0].x, maxX = minX, minZ = punti[0].y, maxZ = minZ;
  for (const TRealPoint& p : punti) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
  }
  return {RoundHalfEven(minX * width / BoxDimX), RoundHalfEven(minZ * height / BoxDimZ),
          RoundHalfEven(maxX * width / BoxDimX), RoundHalfEven(maxZ * height / BoxDimZ)};
}

void TDlgPolygon::BMeshClick() {
  FmEditShape.MeshOptions1Click();
}

void TDlgPolygon::BResistivityClick() {
  FmEditShape.Resistivity1Click();
}

} // namespace quelmar
