// Translate/Move/Copy objects in layer (FmDialogTransl): moves every shape of one level into
// another level, shifted by (Dx, Dz), or adds shifted copies there (copies carry no ports). OK
// and Apply read the shift from the fields as they stand; Apply leaves the dialog open for
// another pass, so passes accumulate. The sense level takes and gives no shapes. Dx, Dz [m].
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/edit_field.h"

namespace quelmar {

class TFmEditShape;

inline constexpr const char* SenseLayerTranslationText =
    "no object can be moved to or from a sense layer (layer 1)";
inline constexpr const char* HighlyConductiveShapesRemark =
    "Remark: you have placed your shapes in a highly conductive layer";

class TFmDialogTransl {
public:
  std::string Caption = "Translate/Move/Copy objects in layer";
  int HelpContext = 3800;
  std::vector<std::string> ComboWhereFromItems, ComboWhereToItems;
  int ComboWhereFromIndex = 0, ComboWhereToIndex = 0;
  TEditField Disx{"0"}, Disz{"0"};
  std::string LabUnit = "m";
  bool CBCopy = false;
  double Dx = 0, Dz = 0; // [m] the translation last read from the fields
  int ModalResult = 0;

  // The window shows the dialog modally and returns its modal result; without it: Cancel.
  std::function<int(TFmDialogTransl&)> ShowModal;
  int Execute();

  // Reading a field; false with "Wrong format" shown when it does not evaluate.
  bool DisxExit();
  bool DiszExit();
  // OK and Apply read both fields first and close only when both evaluate.
  bool BOkClick();
  bool BApplyClick();
  void BCancelClick();
};

extern TFmDialogTransl FmDialogTransl;

// The command "Translate/Copy/Move All Objects in layer".
void TranslateCopyMoveAllObjectsinlayer1Click(TFmEditShape& e);

} // namespace quelmar
