// Circular Item (FmCircleDLG): the dialog of the circle tool, which the spiral, ring and
// curved-strip tools show again with their own panels and caption. Its fields are expression
// texts in the display length unit (angles in degrees); it keeps them between uses. Leaving the
// radius field checks that the circle is positive and fits into the box, leaving the divisions
// field that the count lies between 4 and 1000; both reset the field after their message. OK
// runs the checks of the fields the user edited first, so a value typed last cannot slip past them.
#pragma once

#include <functional>
#include <string>

#include "platform/edit_field.h"

namespace quelmar {

inline constexpr const char* CircleNotInBoxText = "The circle does not fit into the box";
inline constexpr const char* RadiusInvalidText = "Radius: invalid value";
inline constexpr const char* DivisionsInvalidText = "Circle divisions: Invalid value";

class TFmCircleDLG {
public:
  std::string Caption = "Circular Item";
  int HelpContext = 3100;
  std::string LabRadius = "Radius", LabUnit = "um", LabUnit1 = "um", LabUnit2 = "um";
  TEditField ERadius{"100"};
  TEditField Ediv{"8"};
  bool CBSetCenter1 = false;
  bool GroupCenterVisible = false;
  TEditField Ex{"0"}, Ez{"0"};
  bool PanelSpiralVisible = false;
  TEditField ETurns{"3.0"}, ESpacing{"3.0"};
  bool PanStripVisible = false;
  TEditField Ewidth{"1.0"};
  bool GAngleVisible = false;
  TEditField EangStart{"0"}, EAngStop{"90"};
  int ModalResult = 0;

  // The window shows the dialog modally and returns its modal result; without it: Cancel.
  std::function<int(TFmCircleDLG&)> ShowModal;
  int Execute();

  // Field checks; false when the field was refused (message shown, field reset).
  bool ERadiusExit();
  bool EdivExit();
  void CBSetCenter1Click() { GroupCenterVisible = CBSetCenter1; }
  void SetSetCenter(bool checked) {
    CBSetCenter1 = checked;
    CBSetCenter1Click();
  }
  // OK closes only when the edited fields pass their checks.
  bool OKBtnClick();
  void CancelBtnClick();
};

extern TFmCircleDLG FmCircleDLG;

// One grid cell across x in the display unit, as the dialogs show lengths.
std::string GridCellText();

} // namespace quelmar
