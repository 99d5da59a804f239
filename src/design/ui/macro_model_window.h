// The macro-model builder's window over FmMacroModel: caption "MacroModel Builder Ver. 1.0",
// always on top; the variable, the number of simulations and the bounds, the model's options and
// the build button, with a progress bar and "Sampling..." shown while a model is built.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace quelmar {

class ModelBinding;

class MacroModelWindow : public QWidget {
public:
  explicit MacroModelWindow(QWidget* parent = nullptr);
  ~MacroModelWindow() override;
  void Pull();

private:
  QComboBox *ComboVar = nullptr, *ComboStep = nullptr;
  QLineEdit *ELowerB = nullptr, *EUpperB = nullptr, *Ethereshold = nullptr;
  QSpinBox* EnumInterpPInSF = nullptr;
  QCheckBox *CbCorrectbyZ = nullptr, *cbLinear = nullptr, *CbZ = nullptr;
  QPushButton *BCreateMacroModel = nullptr, *BRefresh = nullptr, *BHelp = nullptr;
  QProgressBar* LMDProgressBar1 = nullptr;
  QLabel* LabelSampling = nullptr;
  ModelBinding* binding_ = nullptr;
  bool pulling_ = false;
};

} // namespace quelmar
