// The Qt face of "Translate/Move/Copy objects in layer" (FmDialogTransl): source and target
// level lists, the shift in the display unit, the copy box, and Ok, Apply and Cancel; the model
// reads the shift when Ok or Apply is pressed.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TFmDialogTransl;

class TranslateDialog : public QDialog {
public:
  TranslateDialog(QWidget* parent, TFmDialogTransl& model);
  // Shows the dialog modally over `parent`; the model's modal result.
  static int Show(QWidget* parent, TFmDialogTransl& model);

private:
  TFmDialogTransl& model_;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
