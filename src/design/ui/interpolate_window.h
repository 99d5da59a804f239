// The interpolation options window over FmInterpolate, caption "Interpolation/ Zentrix options":
// the charts' number of interpolated points, the sweep's grid, start points, iteration limit,
// tolerance and the fast and no-SVD boxes, and the button that runs the sweep. The hidden
// singular-value filter and "Reduce order" box are kept by the model only.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quelmar {

class ModelBinding;

class InterpolateWindow : public QDialog {
public:
  explicit InterpolateWindow(QWidget* parent = nullptr);
  ~InterpolateWindow() override;
  void Pull();

private:
  void PullControls(); // what the binding does not draw: the spin edits and the button
  QSpinBox *ENumInterpPoints = nullptr, *EnumInterpPInSF = nullptr, *EnumStartP = nullptr,
           *EMaxIterToFit = nullptr;
  QLineEdit* ErelErr = nullptr;
  QCheckBox *CbFaster = nullptr, *cbNoSVD = nullptr;
  QPushButton *BRun = nullptr, *BHelp = nullptr;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
