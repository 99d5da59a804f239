// The tuner's window over FmTuner: caption "Variable Tuner", always on top, the button column at
// the left, one group box per tuned variable (minimum at the top of its vertical slider, maximum
// at the bottom, nominal value beside it) and the two check boxes at the bottom. Only a slider
// the user moves reaches the model's change handler; the model's own repositioning is drawn
// with the sliders' signals blocked.
#pragma once

#include <QWidget>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quelmar {

class ModelBinding;

class TunerWindow : public QWidget {
public:
  explicit TunerWindow(QWidget* parent = nullptr);
  ~TunerWindow() override;
  void Pull();

private:
  struct PanelWidgets {
    QWidget* box;
    QLineEdit *EMax, *EMin, *ENom;
    QSlider* slider;
  };
  void Rebuild();
  QHBoxLayout* panels_ = nullptr;
  std::vector<PanelWidgets> shown_;
  std::vector<std::string> captions_;
  QPushButton *BManualUpdate = nullptr, *BRevert = nullptr, *BHelp = nullptr;
  QCheckBox *CbAutoUpdate = nullptr, *CbMacroModel = nullptr;
  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar
