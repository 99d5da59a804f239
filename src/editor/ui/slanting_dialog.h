// The Qt face of Slanting Line (FmSlantingDialog): the angle, the anchor corner and the two side
// lengths, each with its unit; OK and Cancel close it, the tool checks the values.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TFmSlantingDialog;

class SlantingDialog : public QDialog {
public:
  SlantingDialog(QWidget* parent, TFmSlantingDialog& model);
  // Shows the dialog modally over `parent`; the model's modal result.
  static int Show(QWidget* parent, TFmSlantingDialog& model);

private:
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
