/*
 * Runs the checks behind the circle dialog's buttons and fields. Execute clears the result before
 * showing the dialog, OKBtnClick sends the edited fields through the two exit checks, and a
 * refused field shows a message and gets a default text back.
 */
#include "editor/circle_window.h"

#include <algorithm>

#include "editor/box_dimensions_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

TFmCircleDLG FmCircleDLG;

std::string GridCellText() {
  // A box 1e-4 m wide with 50 cells and a unit of 1e-6 m gives 2.
  return LengthText(BoxDimX / (GridX * LengthUnit));
}

int TFmCircleDLG::Execute() {
  ModalResult = 0;
  ModalResult = ShowModal ? ShowModal(*this) : mrCancel;
  return ModalResult;
}

bool TFmCircleDLG::ERadiusExit() {
  const double r = EvaluateExpression(ERadius.Text) * LengthUnit;
  const char* refusal = nullptr;
  // A diameter equal to the shorter box side still passes. A radius that is not a number fails
  // this test and is caught by the negated one below.
  if (2 * r > std::min(BoxDimX, BoxDimZ))
    refusal = CircleNotInBoxText;
  else if (!(r > 0))
    refusal = RadiusInvalidText;
  if (refusal == nullptr) return true;
  MessageDlg(refusal, mtError, {mbOK}, 0);
  ERadius.SetText(GridCellText());
  return false;
}

bool TFmCircleDLG::EdivExit() {
  const int n = StrToInt(Ediv.Text);
  if (n >= 4 && n <= 1000) return true;
  MessageDlg(DivisionsInvalidText, mtError, {mbOK}, 0);
  Ediv.SetText("8");
  return false;
}

bool TFmCircleDLG::OKBtnClick() {
  // Only the fields the user edited are checked, as leaving them would have: the curve tool's
  // preset of 3 divisions stands when untouched.
  if (ERadius.Modified && !ERadiusExit()) return false;
  if (Ediv.Modified && !EdivExit()) return false;
  ModalResult = mrOk;
  return true;
}

void TFmCircleDLG::CancelBtnClick() {
  ModalResult = mrCancel;
}

} // namespace quelmar
