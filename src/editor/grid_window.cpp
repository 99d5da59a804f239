/*
 * Checks the typed grid cell counts, on leaving a field and again on OK. A refused entry shows a
 * message and reverts to the count in force; GridX and GridZ themselves are not written here.
 */
#include "editor/grid_window.h"

#include "editor/box_dimensions_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"

namespace quelmar {

TGridForm1 GridForm1;

namespace {

// A count below one cell would divide the box by zero or less: refused like a count too large.
bool CellCountExit(TEditField& field, int inForce, int pixels, const char* axis) {
  const int count = StrToInt(field.Text);
  if (count < 1) {
    MessageDlg(InvalidValueText, mtError, {mbOK}, 0);
    field.SetText(IntToStr(inForce));
    return false;
  }
  // One cell per pixel is the finest grid accepted: a picture 795 pixels wide takes 795 cells and
  // refuses 796.
  if (count > pixels) {
    MessageDlg(std::string("Cannot set the number of ") + axis +
                   " cells to the specified value; value too large",
               mtInformation, {mbOK}, 0);
    field.SetText(IntToStr(inForce));
    return false;
  }
  return true;
}

bool AtLeastOne(TEditField& field, int inForce) {
  if (StrToInt(field.Text) >= 1) return true;
  MessageDlg(InvalidValueText, mtError, {mbOK}, 0);
  field.SetText(IntToStr(inForce));
  return false;
}

} // namespace

bool TGridForm1::EGridxExit(int pictureWidth) {
  return CellCountExit(EGridx, GridX, pictureWidth, "x");
}

bool TGridForm1::EGridzExit(int pictureHeight) {
  return CellCountExit(EGridz, GridZ, pictureHeight, "z");
}

// Both checks run before they are combined, so two bad fields are both reported and restored. Only
// the lower bound is tested, as no picture size is passed in.
void TGridForm1::BOkClick() {
  const bool x = AtLeastOne(EGridx, GridX);
  const bool z = AtLeastOne(EGridz, GridZ);
  ModalResult = x && z ? mrOk : 0;
}

void TGridForm1::BCancelClick() {
  ModalResult = mrCancel;
}

} // namespace quelmar
