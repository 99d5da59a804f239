// The optimizer's window over OptimizerWindow and FmOptimizer: caption "Optimizer", always on
// top; the variable grid across the top, the control panel (progress, method, iterations,
// tolerance, cost history, run and revert buttons) and the goal editor with its goal list, and
// one status panel. Editing a grid cell runs the model's cell handler.
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QCustomPlot;

namespace quelmar {

class ModelBinding;

class OptimizerView : public QWidget {
public:
  explicit OptimizerView(QWidget* parent = nullptr);
  ~OptimizerView() override;
  void Pull();

private:
  QTableWidget* GridVariables = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QComboBox *KindOfOptimization = nullptr, *ComboPort1 = nullptr, *ComboPort2 = nullptr,
            *ComboTypeMatrix = nullptr, *CDataSource = nullptr;
  QSpinBox* EMaxIter = nullptr;
  QLineEdit *ETol = nullptr, *EGoal = nullptr, *Eweight = nullptr, *ERange = nullptr;
  QCustomPlot* CostPlot = nullptr;
  QPushButton *BOptimize = nullptr, *BRevert = nullptr, *BHelp = nullptr, *BClose = nullptr,
              *BaddGoal = nullptr, *BDelete = nullptr;
  QCheckBox *CbOnlyCost = nullptr, *CbOnMacroModel = nullptr, *CheckDB = nullptr, *CkDeEmb = nullptr;
  QButtonGroup *PartQuantityGroup = nullptr, *RadioGoal = nullptr;
  QGroupBox* GoalEditor = nullptr;
  QListWidget* ListGoals = nullptr;
  QLabel* StatusBar1 = nullptr;
  ModelBinding* binding_ = nullptr;
  bool pulling_ = false;
};

} // namespace quelmar
