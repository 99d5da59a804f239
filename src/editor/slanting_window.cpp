/*
 * Passes the dialog object to its ShowModal callback and keeps the returned result.
 */
#include "editor/slanting_window.h"

#include "platform/dialogs.h"

namespace quelmar {

TFmSlantingDialog FmSlantingDialog;

int TFmSlantingDialog::Execute() {
  ModalResult = 0;
  ModalResult = ShowModal ? ShowModal(*this) : mrCancel;
  return ModalResult;
}

} // namespace quelmar
