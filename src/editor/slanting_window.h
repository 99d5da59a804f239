// Slanting Line (FmSlantingDialog): the dialog of the slanting-line tool, an OK/Cancel dialog
// with the rectangle's angle in degrees, its anchor corner and its two side lengths, all
// expression texts in the display length unit. The dialog checks nothing; the tool does.
#pragma once

#include <functional>
#include <string>

#include "platform/edit_field.h"

namespace quelmar {

class TFmSlantingDialog {
public:
  std::string Caption = "Slanting Line";
  int HelpContext = 3600;
  TEditField EAngle{"45"};
  TEditField Epx{"0.0"}, Epz{"0.0"};
  TEditField EDx{"0.0"}, EDz{"0.0"};
  std::string Labunit1 = "m", Labunit2 = "m", Labunit3 = "m", LabUnit4 = "m";
  int ModalResult = 0;

  // The window shows the dialog modally and returns its modal result; without it: Cancel.
  std::function<int(TFmSlantingDialog&)> ShowModal;
  int Execute();
};

extern TFmSlantingDialog FmSlantingDialog;

} // namespace quelmar
