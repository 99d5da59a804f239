// The Qt face of Circular Item (FmCircleDLG): radius and divisions with their exit checks, the
// "Set Center" box that shows the centre group, and the panels the spiral, ring and curve tools
// show (turns and spacing, strip width, start and stop angles); OK runs the model's checks.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TFmCircleDLG;

class CircleDialog : public QDialog {
public:
  CircleDialog(QWidget* parent, TFmCircleDLG& model);
  // Shows the dialog modally over `parent`; the model's modal result.
  static int Show(QWidget* parent, TFmCircleDLG& model);

private:
  TFmCircleDLG& model_;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
