// The windows of the two unattended runs: "parametric analysis" over FmParametric (the set
// list, the new set's name and assignments, the results kind and options, the run log) and
// "Batch Planner" over FmBatchPlanner (the project list, the optimisation choice, the run log).
// Both stay on top; their buttons run the models' handlers.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quelmar {

class ModelBinding;

class ParametricWindow : public QWidget {
public:
  explicit ParametricWindow(QWidget* parent = nullptr);
  ~ParametricWindow() override;
  void Pull();

private:
  QListWidget* SetList = nullptr;
  QPlainTextEdit *Memoparams = nullptr, *Memo1 = nullptr;
  QLineEdit* ESet = nullptr;
  QPushButton *BAdd = nullptr, *BDelete = nullptr, *BRunParametricS = nullptr, *BCancel = nullptr,
              *BHelp = nullptr;
  QComboBox* ComboTypeMatrix = nullptr;
  QCheckBox *CkDeEmb = nullptr, *CkDeembedToPort = nullptr, *cbAutoSave = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  ModelBinding* binding_ = nullptr;
  bool pulling_ = false;
};

class BatchPlannerWindow : public QWidget {
public:
  explicit BatchPlannerWindow(QWidget* parent = nullptr);
  ~BatchPlannerWindow() override;
  void Pull();

private:
  QListWidget* fileList = nullptr;
  QPushButton *Badd = nullptr, *Bdelete = nullptr, *BRun = nullptr, *BCancel = nullptr, *BHelp = nullptr;
  QCheckBox* CBOptimization = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* StatusBar1 = nullptr;
  ModelBinding* binding_ = nullptr;
  bool pulling_ = false;
};

} // namespace quelmar
