// The Qt face of Box Dimensions (DLGBoxDim): the two size fields with their exit checks, the unit
// list and the metric switch, the shape command's position and its right-hand panel (displacement,
// mesh options, material, layer, rounding), and the OK, Apply, Cancel and Help buttons; the model
// decides everything, the dialog closes with the model's modal result.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;
class TDLGBoxDim;

class BoxDimensionsDialog : public QDialog {
public:
  BoxDimensionsDialog(QWidget* parent, TDLGBoxDim& model);
  // Shows the dialog modally over `parent`; the model's modal result.
  static int Show(QWidget* parent, TDLGBoxDim& model);

private:
  void Close(void (TDLGBoxDim::*press)());
  TDLGBoxDim& model_;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
